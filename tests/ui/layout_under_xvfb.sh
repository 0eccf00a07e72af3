#!/usr/bin/env bash
# The fit test once more on a real X server: Xvfb at 1920 x 1080 and Qt's
# xcb platform, with each page and dialog of each language at both fonts
# photographed into BUILD_DIR/layout-photos. Fails when the fit test fails
# or a picture is missing; skipped (77) without Xvfb.
# Usage: layout_under_xvfb.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
command -v Xvfb >/dev/null || { echo "Xvfb missing (scripts/deps.sh installs it)"; exit 77; }

photos=$build/layout-photos
rm -rf "$photos"
mkdir -p "$photos"
work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb writes its display number to the pipe once it takes clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
read -r number <"$work/display" || { cat "$work/xvfb.log"; exit 1; }

DISPLAY=:$number QT_QPA_PLATFORM=xcb QUILLMERE_LAYOUT_PHOTOS=$photos \
  "$build/tests/WindowLayout_test" --gtest_filter='Fonts/WindowLayoutTest.EveryTextHasTheRoomItNeeds/*'

languages=$(find "$build/Language" -name '*.qln' | wc -l)
expected=$((languages * 2 * 5))  # two fonts; three pages, the marking dialog, the About box
taken=$(find "$photos" -name '*.png' -size +1k | wc -l)
echo "layout under Xvfb: $taken pictures of $languages languages in $photos"
[ "$taken" -eq "$expected" ] || { echo "FAIL: $expected pictures expected"; exit 1; }
