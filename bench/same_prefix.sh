#!/usr/bin/env bash
# Many files of one size that share their first block: quillmere-find
# against jdupes and fdupes (warm cache), wall time and peak memory for
# each number of files, and whether quillmere-find finds the groups fdupes
# finds. The time should grow in step with the number of files.
#
# The trees: COUNTS files (default 1000 4000 10000) of 128 KiB each, all
# with the same first 64 KiB and a last 64 KiB of their own; one file in a
# hundred is a copy of the one before it, so a few groups are to be found.
#
# Usage: bench/same_prefix.sh [FOLDER]   (default: a new folder under /var/tmp)
#   COUNTS ("1000 4000 10000"), RUNS (3, the median time is shown), KEEP=1
#   keeps the trees, QUILLMERE_FIND (build/quillmere-find),
#   QUILLMERE_FIND_BASE (another build of it, added to the table).
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$HERE")
QF=${QUILLMERE_FIND:-$ROOT/build/quillmere-find}
COUNTS=${COUNTS:-1000 4000 10000}
RUNS=${RUNS:-3}
TREES=${1:-}

[[ -x $QF ]] || { echo "same_prefix.sh: $QF not found; build first" >&2; exit 1; }
. "$HERE/peers.sh"
need_tools fdupes jdupes python3

WORK=$(mktemp -d)
cleanup() {
  if [[ -z ${KEEP:-} && -n ${MADE_TREES:-} ]]; then rm -rf "$TREES"; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
if [[ -z $TREES ]]; then
  TREES=$(mktemp -d /var/tmp/quillmere-prefix.XXXXXX)
  MADE_TREES=1
fi

for count in $COUNTS; do
  tree=$TREES/n$count
  [[ -e $tree/.complete ]] && continue
  echo "Writing $count files of 128 KiB in $tree"
  python3 - "$tree" "$count" <<'PY'
import os, random, sys
tree, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(count)
head = rng.randbytes(65536)
os.makedirs(tree, exist_ok=True)
tail = b""
for i in range(count):
    if i % 100 != 99:
        tail = rng.randbytes(65536)
    with open(os.path.join(tree, f"f{i:05d}"), "wb") as f:
        f.write(head + tail)
PY
  touch "$tree/.complete"
done

names=(quillmere-find "jdupes -r" "fdupes -r")
[[ -n ${QUILLMERE_FIND_BASE:-} ]] && names+=("quillmere-find (base)")
# Each tool's command on folder $1.
commands_on() {
  cmds=(
    "$(printf '%q' "$QF") -q $(printf '%q' "$1")"
    "jdupes -r $(printf '%q' "$1")"
    "fdupes -r $(printf '%q' "$1")"
  )
  if [[ -n ${QUILLMERE_FIND_BASE:-} ]]; then
    cmds+=("$(printf '%q' "$QUILLMERE_FIND_BASE") -q $(printf '%q' "$1")")
  fi
}

printf '%-24s %7s %9s %9s %12s\n' tool files "median s" "peak MB" "ms per 1000"
for count in $COUNTS; do
  tree=$TREES/n$count
  commands_on "$tree"
  cat "$tree"/f* >/dev/null  # warms the cache
  for i in "${!cmds[@]}"; do
    : >"$WORK/times"
    for ((run = 1; run <= RUNS; run++)); do
      /usr/bin/time -f '%e %M' -o "$WORK/time1" bash -c "${cmds[$i]} >$(printf '%q' "$WORK/out$i") 2>/dev/null" || true
      cat "$WORK/time1" >>"$WORK/times"
    done
    python3 - "$WORK/times" "${names[$i]}" "$count" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
secs = statistics.median(float(r[0]) for r in rows)
peak = max(int(r[1]) for r in rows) / 1024
count = int(sys.argv[3])
print(f"{sys.argv[2]:24} {count:7} {secs:9.2f} {peak:9.1f} {secs * 1000 / count * 1000:12.0f}")
PY
  done
  echo "Groups of quillmere-find against fdupes -r, $count files:"
  python3 "$HERE/compare_groups.py" "$WORK/out0" "$WORK/out2"
done
