#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for the given number of seconds (default 60), seeded with fuzz/corpus/<target>/
# and the project's test files. Inputs that reach new code are kept in build/fuzz/corpus/;
# a crash, hang or oversize allocation ends the script with the input saved in
# build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
  -DZARVO_FUZZ=ON -DZARVO_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target tex_reader_fuzzer texture_image_fuzzer

# The targets' scratch folders go here, so that a crashed run leaves nothing in /tmp.
export TMPDIR="$PWD/$build/tmp"
mkdir -p "$TMPDIR" "$build/findings"

fuzz() {
  local target=$1
  shift
  mkdir -p "$build/corpus/$target"
  echo "Fuzzing $target for $seconds seconds ..."
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -dict="fuzz/$target.dict" -artifact_prefix="$build/findings/$target-" \
    "$build/corpus/$target" "fuzz/corpus/$target" "$@"
}

fuzz tex_reader_fuzzer
fuzz texture_image_fuzzer test-support/data/pngsuite tests/data/hostile/size_claims
