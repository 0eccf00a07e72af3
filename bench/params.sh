#!/usr/bin/env bash
# Applying a long folder list in descending order (a damaged or hostile
# "LastParam" or parameter file): one sorted merge against inserting the
# folders one by one.
# Usage: bench/params.sh [FOLDERS] [--skip-one-by-one]   (default 160000)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
cmake --build "$BUILD" --target params_bench >/dev/null
"$BUILD/params_bench" "$@"
