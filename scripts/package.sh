#!/usr/bin/env bash
# Builds the Debian package: build-package/quillmere_<version>_<arch>.deb.
# Install it with: sudo apt-get install ./build-package/quillmere_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_TESTS=OFF >/dev/null
cmake --build build-package -j "$(nproc)"
cd build-package
rm -f quillmere_*.deb
cpack -G DEB >/dev/null
ls "$PWD"/quillmere_*.deb
