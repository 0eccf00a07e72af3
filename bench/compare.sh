#!/usr/bin/env bash
# Compares quillmere-find with fdupes, jdupes, rdfind and duff on one folder
# (default /usr): wall time, peak memory, and whether quillmere-find finds
# the same groups as fdupes.
#
# Usage: bench/compare.sh [FOLDER]
#   CACHE=warm (default): hyperfine over warm-cache runs.
#   CACHE=cold: the page cache is dropped before every run of every tool
#     (needs root and a writable /proc/sys/vm/drop_caches; skipped with a
#     message otherwise); each tool's wall time, peak memory and bytes read
#     from disk.
#   RUNS (default 3); QUILLMERE_FIND_BASE=path adds another quillmere-find
#   build to the table (an earlier one, say).
# Expects a built build/quillmere-find (or QUILLMERE_FIND=path). Installs the
# peer tools with apt-get when they are missing.
set -euo pipefail

FOLDER=${1:-/usr}
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$HERE")
QF=${QUILLMERE_FIND:-$ROOT/build/quillmere-find}
RUNS=${RUNS:-3}
CACHE=${CACHE:-warm}

if [[ ! -x $QF ]]; then
  echo "compare.sh: $QF not found; build first (cmake --build build)" >&2
  exit 1
fi
if [[ ! -d $FOLDER ]]; then
  echo "compare.sh: $FOLDER is not a folder" >&2
  exit 1
fi

missing=()
for tool in fdupes jdupes rdfind duff hyperfine python3; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[[ -x /usr/bin/time ]] || missing+=(time)
if ((${#missing[@]})); then
  echo "Installing ${missing[*]}"
  apt-get install -y "${missing[@]}" >/dev/null || { apt-get update >/dev/null && apt-get install -y "${missing[@]}" >/dev/null; }
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/rdfind"

# Each tool with its options; rdfind writes results.txt into its working folder.
names=(quillmere-find "fdupes -r" "jdupes -r -z" "rdfind -dryrun true" "duff -r")
cmds=(
  "$(printf '%q' "$QF") -q $(printf '%q' "$FOLDER")"
  "fdupes -r $(printf '%q' "$FOLDER")"
  "jdupes -r -z $(printf '%q' "$FOLDER")"
  "cd $(printf '%q' "$WORK/rdfind") && rdfind -dryrun true $(printf '%q' "$FOLDER")"
  "duff -r $(printf '%q' "$FOLDER")"
)

if [[ -n ${QUILLMERE_FIND_BASE:-} ]]; then
  names+=("quillmere-find (base)")
  cmds+=("$(printf '%q' "$QUILLMERE_FIND_BASE") -q $(printf '%q' "$FOLDER")")
fi

if [[ $CACHE == cold ]]; then
  if [[ $(id -u) != 0 || ! -w /proc/sys/vm/drop_caches ]]; then
    echo "compare.sh: CACHE=cold needs root and a writable /proc/sys/vm/drop_caches; skipped"
    exit 0
  fi
  echo "Folder: $FOLDER, cold cache, $RUNS runs of each tool in turn"
  : >"$WORK/cold.txt"
  for ((run = 1; run <= RUNS; run++)); do
    for i in "${!cmds[@]}"; do
      sync
      echo 3 >/proc/sys/vm/drop_caches
      # The shell's own counters include those of the tool it waited for.
      /usr/bin/time -f '%e %M' -o "$WORK/time1" \
        bash -c "${cmds[$i]} >/dev/null 2>&1; grep '^read_bytes' /proc/\$\$/io" >"$WORK/io1" 2>/dev/null || true
      read -r secs kb <"$WORK/time1"
      bytes=$(awk '{print $2}' "$WORK/io1")
      printf '%s\t%s\t%s\t%s\n' "${names[$i]}" "$secs" "$kb" "$bytes" >>"$WORK/cold.txt"
    done
  done
  python3 - "$WORK/cold.txt" <<'PY'
import sys, statistics
rows = {}
order = []
for line in open(sys.argv[1]):
    name, secs, kb, read = line.rstrip("\n").split("\t")
    if name not in rows:
        rows[name] = []
        order.append(name)
    rows[name].append((float(secs), int(kb), int(read or 0)))
qf = statistics.median(r[0] for r in rows["quillmere-find"])
print(f"{'tool':24} {'median s':>9} {'min s':>7} {'max s':>7} {'peak MB':>8} {'read MB':>8} {'vs quillmere-find':>18}")
for name in order:
    t = [r[0] for r in rows[name]]
    med = statistics.median(t)
    print(f"{name:24} {med:9.2f} {min(t):7.2f} {max(t):7.2f} {max(r[1] for r in rows[name]) / 1024:8.1f}"
          f" {statistics.median(r[2] for r in rows[name]) / 1e6:8.1f} {qf / med:18.2f}")
PY
  exit 0
fi

echo "Folder: $FOLDER ($(find "$FOLDER" -xdev -type f 2>/dev/null | wc -l) files)"
echo "Warming the cache..."
"$QF" "$FOLDER" >/dev/null 2>&1 || true
fdupes -r "$FOLDER" >/dev/null 2>&1 || true

args=()
for i in "${!cmds[@]}"; do args+=(-n "${names[$i]}" "${cmds[$i]}"); done
hyperfine --warmup 1 --runs "$RUNS" --ignore-failure --style basic \
  --export-json "$WORK/times.json" "${args[@]}" >"$WORK/hyperfine.txt" 2>&1 || {
  cat "$WORK/hyperfine.txt"
  exit 1
}

echo "Peak memory..."
: >"$WORK/rss.txt"
for i in "${!cmds[@]}"; do
  # The peak of the shell and everything it runs, which is the tool itself.
  /usr/bin/time -f '%M' -o "$WORK/rss1" bash -c "${cmds[$i]}" >/dev/null 2>&1 || true
  kb=$(tail -1 "$WORK/rss1")
  printf '%s\t%s\n' "${names[$i]}" "$kb" >>"$WORK/rss.txt"
done

python3 "$HERE/report_times.py" "$WORK/times.json" "$WORK/rss.txt"

echo
echo "Groups of quillmere-find against fdupes -r..."
"$QF" "$FOLDER" >"$WORK/quillmere.txt"
fdupes -r "$FOLDER" >"$WORK/fdupes.txt" 2>/dev/null
python3 "$HERE/compare_groups.py" "$WORK/quillmere.txt" "$WORK/fdupes.txt"
