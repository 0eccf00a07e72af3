#!/usr/bin/env bash
# The real program on an X server of its own (Xvfb, 1920 x 1080): a picture
# of each page in English and Russian, at 96 and at 144 dots per inch
# (QT_FONT_DPI), taken with ImageMagick's import, for looking at.
# Usage: bench/window_xvfb.sh [OUTPUT_FOLDER]   (default /tmp/quillmere-xvfb)
# QUILLMERE_XVFB_SETTINGS: more lines for the settings file (such as
# LastParam=... or IgnoreList=...), to show the pages with content.
# Needs: xvfb, xdotool, imagemagick.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:-/tmp/quillmere-xvfb}
mkdir -p "$OUT"
cmake --build "$ROOT/build" --target quillmere >/dev/null

shoot() {  # language code dpi page
  local cfg
  cfg=$(mktemp -d)
  mkdir -p "$cfg/Harlowick Soft"
  printf '[General]\nLanguage=%s\nCurrentPage=%s\n%s\n' "$1" "$4" "${QUILLMERE_XVFB_SETTINGS:-}" >"$cfg/Harlowick Soft/Quillmere 1.2.conf"
  XDG_CONFIG_HOME=$cfg QT_QPA_PLATFORM=xcb QT_FONT_DPI=$3 \
    xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
      "$0" & pid=$!
      wid=$(xdotool search --sync --onlyvisible --name Quillmere | head -1)
      sleep 1  # let the first paint finish
      import -window "$wid" "$1"
      kill $pid' "$ROOT/build/quillmere" "$OUT/$2-$3-page$4.png"
  rm -rf "$cfg"
}

for dpi in 96 144; do
  for page in 0 1 2; do
    shoot English en $dpi $page
    shoot Русский ru $dpi $page
  done
done
ls "$OUT"
