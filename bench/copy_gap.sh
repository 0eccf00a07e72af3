#!/usr/bin/env bash
# The longest gap between two pump calls while one large file is copied
# to another file system (target: under 0.2 s, so Pause and Stop act at
# once in the middle of a 2 GB file).
# Usage: bench/copy_gap.sh [SOURCE_FOLDER] [DESTINATION_FOLDER] [MiB]
#   defaults: a folder under the build folder; a tmpfs mounted for the run
#   (needs root); 2048 MiB.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
cmake --build "$BUILD" --target copy_gap_bench >/dev/null
SOURCE=${1:-$BUILD/copy-gap-source}
MIB=${3:-2048}
mkdir -p "$SOURCE"
if [ -n "${2:-}" ]; then
  "$BUILD/copy_gap_bench" "$SOURCE" "$2" "$MIB"
else
  DEST=$(mktemp -d)
  trap 'umount "$DEST" 2>/dev/null; rmdir "$DEST"; rm -rf "$SOURCE"' EXIT
  mount -t tmpfs -o size=$((MIB + 64))m tmpfs "$DEST"
  "$BUILD/copy_gap_bench" "$SOURCE" "$DEST" "$MIB"
fi
