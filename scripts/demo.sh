#!/usr/bin/env bash
# The main job on sample data the project makes itself: installs what is missing, builds,
# writes a sample TEX pack of procedural textures and extracts it with dunvale.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build/release

mkdir -p sample
build/release/tools/make_sample_pack sample/sample.tex
build/release/extractor/dunvale sample/sample.tex sample/extracted/

echo "Sample pack:      $(pwd)/sample/sample.tex"
echo "Extracted files:  $(pwd)/sample/extracted/"
