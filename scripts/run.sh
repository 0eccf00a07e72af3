#!/usr/bin/env bash
# Builds Quillmere and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
exec ./build/quillmere "$@"
