#!/usr/bin/env bash
# Similar pictures on a corpus of real photographs: recall and precision at
# each similarity level, the first search beside the decoding floor, and a
# second search with the cache.
#
# Usage: bench/pictures.sh [WORK]   (default /tmp/quillmere-pictures)
# The corpus comes from Debian's wallpaper packages (mate-backgrounds,
# plasma-workspace-wallpapers, ukui-wallpapers; installed with apt-get when
# missing, for this script only). For each photograph: resized to 50 % and
# 25 %, JPEG at quality 60, PNG, WebP, HEIC (heif-enc), a copy whose pixels
# are turned and whose EXIF tag turns them back (exiftool), a 5 % crop, and
# brightness +10 %. The photographs are each other's distinct pictures.
# Expects build/quillmere-find and build/picture_decode_bench (built here
# when missing). MAX_SIDE (default 2560) bounds the originals' longer side.
set -euo pipefail

WORK=${1:-/tmp/quillmere-pictures}
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$HERE")
QF=${QUILLMERE_FIND:-$ROOT/build/quillmere-find}
MAX_SIDE=${MAX_SIDE:-2560}

missing=()
command -v convert >/dev/null || missing+=(imagemagick)
command -v heif-enc >/dev/null || missing+=(libheif-examples)
command -v exiftool >/dev/null || missing+=(libimage-exiftool-perl)
[[ -x /usr/bin/time ]] || missing+=(time)
for p in mate-backgrounds plasma-workspace-wallpapers ukui-wallpapers; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
cmake --build "$ROOT/build" --target quillmere-find picture_decode_bench >/dev/null

# The photographs: the nature set of MATE, the photographs among Plasma's
# wallpapers (one size each) and UKUI's.
photos=()
for f in /usr/share/backgrounds/mate/nature/*.jpg \
         /usr/share/backgrounds/{2004default,firstgeneration,rhythm,string,the-mouse}.jpg \
         /usr/share/backgrounds/mate/abstract/Elephants.jpg; do
  [[ -f $f ]] && photos+=("$f")
done
# Plasma keeps each wallpaper in several sizes: the largest file only.
for d in /usr/share/wallpapers/{Autumn,BytheWater,ColdRipple,ColorfulCups,DarkestHour,EveningGlow,FallenLeaf,Grey,Kite,OneStandsOut,Path,PastelHills}/contents/images; do
  [[ -d $d ]] && photos+=("$(ls -S "$d"/*.jpg | head -n 1)")
done
echo "${#photos[@]} photographs"

CORPUS=$WORK/corpus
if [[ ! -f $WORK/.made-5 ]]; then
  rm -rf "$WORK"
  mkdir -p "$CORPUS"
  n=0
  for f in "${photos[@]}"; do
    n=$((n + 1))
    id=$(printf 'p%02d' "$n")
    d=$CORPUS/$id
    mkdir -p "$d"
    (
      # Without the wallpaper's own metadata, which exiftool may refuse to rewrite.
      convert "$f" -quiet -strip -resize "${MAX_SIDE}x${MAX_SIDE}>" -quality 92 "$d/$id-original.jpg"
      o=$d/$id-original.jpg
      convert "$o" -resize 50% -quality 90 "$d/$id-resize50.jpg"
      convert "$o" -resize 25% -quality 90 "$d/$id-resize25.jpg"
      convert "$o" -quality 60 "$d/$id-quality60.jpg"
      convert "$o" "$d/$id-convert.png"
      convert "$o" -quality 80 "$d/$id-convert.webp"
      heif-enc -q 60 -o "$d/$id-convert.heic" "$d/$id-convert.png" >/dev/null
      # Stored turned a quarter to the left; the tag (6) turns it back.
      convert "$o" -rotate -90 -quality 90 "$d/$id-exifrotated.jpg"
      exiftool -q -overwrite_original -n -Orientation=6 "$d/$id-exifrotated.jpg"
      convert "$o" -gravity center -crop 95%x95%+0+0 +repage -quality 90 "$d/$id-crop5.jpg"
      convert "$o" -modulate 110 -quality 90 "$d/$id-bright10.jpg"
    ) &
    (( n % 8 == 0 )) && wait
  done
  wait
  # Distinct pictures of other kinds (art, renderings), alone: none may be
  # grouped with another.
  n=0
  for d in /usr/share/wallpapers/*/contents/images /usr/share/backgrounds/mate/abstract \
           /usr/share/backgrounds/gnome; do
    [[ -d $d ]] || continue
    case $d in */Autumn/*|*/BytheWater/*|*/ColdRipple/*|*/ColorfulCups/*|*/DarkestHour/*|*/EveningGlow/*|\
               */FallenLeaf/*|*/Grey/*|*/Kite/*|*/OneStandsOut/*|*/Path/*|*/PastelHills/*) continue ;; esac
    # A Plasma folder holds one wallpaper in several sizes: the largest.
    keep=100
    [[ $d == /usr/share/wallpapers/* ]] && keep=1
    for f in $(ls -S "$d"/*.{jpg,png,webp} 2>/dev/null | head -n "$keep"); do
      # GNOME's light and dark versions of one design, MATE's elephants
      # taken above: the light ones and the photograph left out.
      case $f in *-l.webp|*Elephants*|*/vnc-*) continue ;; esac
      # Transparent designs turn white on a white ground: all alike.
      [[ $(identify -format '%A' "$f" 2>/dev/null) == [Tt]rue || $(identify -format '%A' "$f" 2>/dev/null) == Blend ]] && continue
      n=$((n + 1))
      id=$(printf 'd%02d' "$n")
      mkdir -p "$CORPUS/$id"
      convert "$f" -quiet -strip -resize "${MAX_SIDE}x${MAX_SIDE}>" -quality 92 "$CORPUS/$id/$id-original.jpg" &
      (( n % 8 == 0 )) && wait
    done
  done
  wait
  touch "$WORK/.made-5"
fi
files=$(find "$CORPUS" -type f | wc -l)
bytes=$(du -sb "$CORPUS" | cut -f1)
echo "corpus: $files pictures, $bytes bytes, in $CORPUS"

export XDG_CACHE_HOME=$WORK/cache
rm -rf "$XDG_CACHE_HOME"
run() {
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$WORK/peak" "$QF" --no-progress --similar-pictures "$@" "$CORPUS" > "$WORK/out" 2> "$WORK/err" || true
  end=$(date +%s.%N)
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN{printf "%.3f", b - a}') $(cat "$WORK/peak")" > "$WORK/time"
}

# The decoding floor: every picture decoded from memory on every core.
find "$CORPUS" -type f -print0 | xargs -0 "$ROOT/build/picture_decode_bench" > "$WORK/floor"
cat "$WORK/floor"
sync

run  # first search: nothing cached
read -r first_s first_kb < "$WORK/time"
run  # second search: nothing changed
read -r second_s second_kb < "$WORK/time"
floor_s=$(awk '/decode only/ {print $5}' "$WORK/floor")
echo
echo "first search:  $first_s s ($(awk -v n="$files" -v s="$first_s" 'BEGIN{printf "%.0f", n/s}') pictures/s), peak $((first_kb / 1024)) MiB; decoding floor $floor_s s: $(awk -v a="$first_s" -v b="$floor_s" 'BEGIN{printf "%.2f", a/b}') x the floor"
echo "second search: $second_s s ($(awk -v a="$second_s" -v b="$first_s" 'BEGIN{printf "%.3f", a/b}') x the first), cache $(du -b "$XDG_CACHE_HOME/quillmere/pictures.sqlite" | cut -f1) bytes"
grep -v "^$" "$WORK/err" | head -5 || true

echo
# How near different pictures come: the groups the loosest level makes
# among the originals alone.
rm -rf "$WORK/originals"
mkdir -p "$WORK/originals"
cp "$CORPUS"/*/*-original.jpg "$WORK/originals/"
echo "$(ls "$WORK/originals" | wc -l) different pictures; pairs grouped among them:"
for level in nearly-the-same very-alike alike loosely-alike; do
  echo "  $level: $("$QF" --no-progress --similar-pictures --similarity "$level" "$WORK/originals" 2>/dev/null | grep -c '^  ' || true) pictures in groups"
done
echo
for level in nearly-the-same very-alike alike loosely-alike; do
  "$QF" --no-progress --similar-pictures --similarity "$level" "$CORPUS" > "$WORK/out-$level" 2>/dev/null || true
  python3 "$HERE/pictures_score.py" "$level" "$WORK/out-$level" "$CORPUS"
done

# dupeGuru's picture mode ("Contents", its default hardness 95) on the same
# corpus, through its own modules without its window; with pictures of
# other dimensions matched too (off by default in dupeGuru). A first search
# with no cache, and a second with its cache.
if [[ -x /usr/bin/dupeguru ]]; then
  echo
  for scaled in "" scaled; do
    rm -rf "$WORK/dupeguru"
    mkdir -p "$WORK/dupeguru"
    for run in first second; do
      QT_QPA_PLATFORM=offscreen HOME=$WORK/dupeguru /usr/bin/python3 "$HERE/dupeguru_pictures.py" "$CORPUS" \
        "$WORK/dupeguru/cache.db" 95 $scaled > "$WORK/dupeguru/out" 2> "$WORK/dupeguru/err" || true
      echo "dupeGuru ${scaled:-same dimensions only}, $run search: $(grep '^dupeGuru:' "$WORK/dupeguru/err")"
    done
    python3 "$HERE/pictures_score.py" "dupeGuru ${scaled:-}" "$WORK/dupeguru/out" "$CORPUS"
  done
fi
