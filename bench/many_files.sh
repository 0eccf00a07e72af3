#!/usr/bin/env bash
# A generated tree of many small files (default 1,000,000): peak memory and
# wall time of quillmere-find, jdupes and fdupes on it (warm cache), and
# whether quillmere-find finds the same groups as fdupes.
#
# The tree: 1000 folders of COUNT/1000 files each, of sizes from 1 to 4096
# bytes; about one file in ten is a copy of an earlier one.
#
# Usage: bench/many_files.sh [FOLDER]   (default: a new folder under /var/tmp)
#   COUNT (1000000), KEEP=1 keeps the tree, QUILLMERE_FIND
#   (build/quillmere-find), QUILLMERE_FIND_BASE (another build, added).
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$HERE")
QF=${QUILLMERE_FIND:-$ROOT/build/quillmere-find}
COUNT=${COUNT:-1000000}
TREE=${1:-}

[[ -x $QF ]] || { echo "many_files.sh: $QF not found; build first" >&2; exit 1; }
. "$HERE/peers.sh"
need_tools fdupes jdupes python3

WORK=$(mktemp -d)
cleanup() {
  if [[ -z ${KEEP:-} && -n ${MADE_TREE:-} ]]; then rm -rf "$TREE"; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
if [[ -z $TREE ]]; then
  TREE=$(mktemp -d /var/tmp/quillmere-many.XXXXXX)
  MADE_TREE=1
fi
if [[ ! -e $TREE/.complete-$COUNT ]]; then
  echo "Writing $COUNT files in $TREE"
  python3 - "$TREE" "$COUNT" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(1)
per = max(1, count // 1000)
earlier = []
for i in range(count):
    folder = os.path.join(root, f"d{i // per:04d}")
    if i % per == 0:
        os.makedirs(folder, exist_ok=True)
    if earlier and rng.random() < 0.1:
        data = rng.choice(earlier)
    else:
        data = rng.randbytes(rng.randint(1, 4096))
        if len(earlier) < 20000:
            earlier.append(data)
        else:
            earlier[rng.randrange(20000)] = data
    with open(os.path.join(folder, f"f{i}"), "wb") as f:
        f.write(data)
PY
  touch "$TREE/.complete-$COUNT"
fi

names=(quillmere-find "jdupes -r" "fdupes -r")
cmds=(
  "$(printf '%q' "$QF") -q $(printf '%q' "$TREE")"
  "jdupes -r $(printf '%q' "$TREE")"
  "fdupes -r $(printf '%q' "$TREE")"
)
if [[ -n ${QUILLMERE_FIND_BASE:-} ]]; then
  names+=("quillmere-find (base)")
  cmds+=("$(printf '%q' "$QUILLMERE_FIND_BASE") -q $(printf '%q' "$TREE")")
fi
"$QF" -q "$TREE" >/dev/null  # warms the cache
printf '%-24s %9s %9s\n' tool seconds "peak MB"
for i in "${!cmds[@]}"; do
  /usr/bin/time -f '%e %M' -o "$WORK/time1" bash -c "${cmds[$i]} >$(printf '%q' "$WORK/out$i") 2>/dev/null" || true
  read -r secs kb <"$WORK/time1"
  printf '%-24s %9s %9.1f\n' "${names[$i]}" "$secs" "$(echo "$kb / 1024" | bc -l)"
done
echo
echo "Groups of quillmere-find against fdupes -r..."
python3 "$HERE/compare_groups.py" "$WORK/out0" "$WORK/out2"
