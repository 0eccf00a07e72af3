#!/usr/bin/env bash
# Runs every fuzz target for SECONDS each (default 600) in the sanitizer
# build, each run from a new seed: ./scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
shift || true
QUILLMERE_BUILD_ONLY=1 QUILLMERE_FUZZ_SECONDS="$seconds" QUILLMERE_FUZZ_SEED=0 ./scripts/sanitize.sh >/dev/null
cd build-sanitize
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(ctest -N -L fuzz | sed -n 's/^ *Test *#[0-9]*: //p')
fi
for t in "${targets[@]}"; do
  echo "== $t ($seconds s)"
  ctest --output-on-failure --timeout $((seconds + 120)) -R "^$t\$"
done
