#!/usr/bin/env bash
# Installs what is missing, checks that every C++ file is formatted, then builds and runs every test twice, an optimised build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build, and fuzzes each fuzz target for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-format.sh

bash scripts/build.sh build/release
ctest --test-dir build/release --output-on-failure -j "$(nproc)"

bash scripts/build.sh build/sanitize -DZARVO_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$(nproc)"

bash scripts/fuzz.sh 60
