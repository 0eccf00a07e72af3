#!/usr/bin/env bash
# Applying a long folder list in descending order (a damaged or hostile
# "LastParam" or parameter file): one sorted merge against inserting the
# folders one by one.
# Usage: bench/params.sh [FOLDERS] [--skip-one-by-one]   (default 160000)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
cmake --build "$BUILD" --target quillmere_core >/dev/null
"${CXX:-c++}" -std=c++20 -O2 -fPIC -I"$ROOT/src" $(pkg-config --cflags Qt6Core) \
  "$ROOT/bench/params_bench.cpp" "$BUILD/libquillmere_core.a" \
  $(pkg-config --libs Qt6Core libisal) -o "$BUILD/params_bench"
"$BUILD/params_bench" "$@"
