#!/usr/bin/env bash
# Builds with clang under AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/, runs the core tests there and each fuzz target for a few
# seconds (QUILLMERE_FUZZ_SECONDS, default 5) from a fixed seed
# (QUILLMERE_FUZZ_SEED, default 1; 0 for a new one). QUILLMERE_BUILD_ONLY=1
# only builds.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DQUILLMERE_FUZZ=ON -DQUILLMERE_FUZZ_SECONDS="${QUILLMERE_FUZZ_SECONDS:-5}" \
  -DQUILLMERE_FUZZ_SEED="${QUILLMERE_FUZZ_SEED:-1}" >/dev/null
cmake --build build-sanitize -j "$(nproc)"
[ "${QUILLMERE_BUILD_ONLY:-}" = 1 ] && exit 0
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
cd build-sanitize
ctest --output-on-failure -j "$(nproc)" --timeout 900 -LE ui
