#!/usr/bin/env bash
# The main job on sample data the project makes itself: installs what is missing, builds,
# writes a folder of procedural textures, packs it with kestrin and extracts the pack again
# with dunvale.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build/release

# Start from nothing, so that no file of an earlier run is taken for one of this run.
rm -rf sample/textures sample/extracted sample/sample.tex
build/release/tools/make_texture_folder sample/textures
build/release/packer/kestrin sample/textures sample/sample.tex
build/release/extractor/dunvale sample/sample.tex sample/extracted/

echo "Sample textures:  $(pwd)/sample/textures/"
echo "Sample pack:      $(pwd)/sample/sample.tex"
echo "Extracted files:  $(pwd)/sample/extracted/"
