#!/usr/bin/env bash
# Large files on a small page cache: quillmere-find against jdupes, rdfind
# and fdupes on a corpus of large files, each tool run with the page cache
# dropped first and, where the machine allows, inside a memory cgroup that
# limits it (and so the page cache it can fill) to LIMIT_MB. Reports each
# tool's wall time, peak memory and bytes read from disk, beside the least
# number of bytes that decides every group; also what starting the tool
# alone reads (its program and libraries, on an empty folder), and the
# search's reading without it.
#
# The corpus: 32 files of SIZE_MB MiB each, all of one size: 8 pairs of
# identical files, 8 files that differ from each other only in their last
# byte, 8 that differ only in their middle byte.
#
# Usage: bench/large_files.sh [FOLDER]   (default: a new folder under /var/tmp)
#   SIZE_MB (150), LIMIT_MB (1024), RUNS (2), KEEP=1 keeps the corpus,
#   QUILLMERE_FIND (build/quillmere-find), QUILLMERE_FIND_BASE (another
#   build of it, added to the table).
# Needs root for dropping the cache and for the cgroup; without them the
# runs are made without, and the script says so.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$HERE")
QF=${QUILLMERE_FIND:-$ROOT/build/quillmere-find}
SIZE_MB=${SIZE_MB:-150}
LIMIT_MB=${LIMIT_MB:-1024}
RUNS=${RUNS:-2}
CORPUS=${1:-}

[[ -x $QF ]] || { echo "large_files.sh: $QF not found; build first" >&2; exit 1; }
missing=()
for tool in fdupes jdupes rdfind python3; do command -v "$tool" >/dev/null || missing+=("$tool"); done
[[ -x /usr/bin/time ]] || missing+=(time)
if ((${#missing[@]})); then
  echo "Installing ${missing[*]}"
  apt-get install -y "${missing[@]}" >/dev/null || { apt-get update >/dev/null && apt-get install -y "${missing[@]}" >/dev/null; }
fi

WORK=$(mktemp -d)
CGROUP=""
cleanup() {
  if [[ -n $CGROUP && -d $CGROUP ]]; then
    # Nothing runs in it any more; an empty cgroup can be removed.
    rmdir "$CGROUP" 2>/dev/null || echo "large_files.sh: could not remove $CGROUP" >&2
  fi
  if [[ -z ${KEEP:-} && -n ${MADE_CORPUS:-} ]]; then rm -rf "$CORPUS"; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

if [[ -z $CORPUS ]]; then
  CORPUS=$(mktemp -d /var/tmp/quillmere-large.XXXXXX)
  MADE_CORPUS=1
fi
if [[ ! -e $CORPUS/.complete-$SIZE_MB ]]; then
  echo "Writing the corpus: 32 files of $SIZE_MB MiB in $CORPUS"
  python3 - "$CORPUS" "$SIZE_MB" <<'PY'
import os, sys
folder, size = sys.argv[1], int(sys.argv[2]) * 1048576
def write(name, base, at=None):
    data = bytearray(base)
    if at is not None:
        data[at] ^= 0xFF
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
for p in range(8):
    base = os.urandom(size)
    write(f"pair{p}a", base)
    write(f"pair{p}b", base)
late, middle = os.urandom(size), os.urandom(size)
for k in range(8):
    # Eight different last bytes, eight different middle bytes.
    data = bytearray(late); data[-1] = k; write(f"late{k}", data)
    data = bytearray(middle); data[size // 2] = k; write(f"middle{k}", data)
PY
  touch "$CORPUS/.complete-$SIZE_MB"
fi
sync

# The least that decides every group: the pairs whole, the files that
# differ at their end in their first and last block, those that differ in
# the middle up to it.
least=$(python3 -c "s=$SIZE_MB*1048576; b=65536; print(16*s + 8*2*b + 8*(s//2+b))")

root=0
[[ $(id -u) == 0 && -w /proc/sys/vm/drop_caches ]] && root=1
((root)) || echo "Not root: the cache is not dropped and no cgroup limits the runs"

# A memory cgroup: v2 (memory.max) where the memory controller is on, else v1.
limit=$((LIMIT_MB * 1048576))
if ((root)); then
  for base in /sys/fs/cgroup /sys/fs/cgroup/unified; do
    if [[ -f $base/cgroup.controllers ]] && grep -qw memory "$base/cgroup.controllers"; then
      CGROUP=$base/quillmere-bench.$$
      mkdir "$CGROUP" && echo "$limit" >"$CGROUP/memory.max" && break
      CGROUP=""
    fi
  done
  if [[ -z $CGROUP && -d /sys/fs/cgroup/memory ]]; then
    CGROUP=/sys/fs/cgroup/memory/quillmere-bench.$$
    mkdir "$CGROUP" && echo "$limit" >"$CGROUP/memory.limit_in_bytes" || CGROUP=""
  fi
  if [[ -n $CGROUP ]]; then echo "Memory cgroup $CGROUP: $LIMIT_MB MiB"; else echo "No memory cgroup could be made: runs are not limited"; fi
fi

names=(quillmere-find "jdupes -r" "rdfind -dryrun true" "fdupes -r")
mkdir -p "$WORK/rdfind" "$WORK/empty"
# Each tool's command on folder $1.
commands_on() {
  cmds=(
    "$(printf '%q' "$QF") -q $(printf '%q' "$1")"
    "jdupes -r $(printf '%q' "$1")"
    "cd $(printf '%q' "$WORK/rdfind") && rdfind -dryrun true $(printf '%q' "$1")"
    "fdupes -r $(printf '%q' "$1")"
  )
  if [[ -n ${QUILLMERE_FIND_BASE:-} ]]; then
    cmds+=("$(printf '%q' "$QUILLMERE_FIND_BASE") -q $(printf '%q' "$1")")
  fi
}
[[ -n ${QUILLMERE_FIND_BASE:-} ]] && names+=("quillmere-find (base)")

# Runs each tool of cmds RUNS times with a cold cache, into $1.
run_all() {
  : >"$1"
  for ((run = 1; run <= $2; run++)); do
    for i in "${!cmds[@]}"; do
      run_one "$i" "$1"
    done
  done
}
run_one() {
  local i=$1
  if ((root)); then sync; echo 3 >/proc/sys/vm/drop_caches; fi
  # The inner shell joins the cgroup, then runs the tool; its counters
  # include the tool's once it has waited for it.
  inner="${cmds[$i]} >$(printf '%q' "$WORK/out$i") 2>/dev/null; grep '^read_bytes' /proc/\$\$/io"
  [[ -n $CGROUP ]] && inner="echo \$\$ >$(printf '%q' "$CGROUP/cgroup.procs") && $inner"
  /usr/bin/time -f '%e %M' -o "$WORK/time1" bash -c "$inner" >"$WORK/io1" 2>/dev/null || true
  read -r secs kb <"$WORK/time1"
  bytes=$(awk '{print $2}' "$WORK/io1")
  printf '%s\t%s\t%s\t%s\n' "${names[$i]}" "$secs" "$kb" "${bytes:-0}" >>"$2"
}
# What starting each tool reads (its program and libraries, on an empty
# folder), so the search's own reading can be told apart.
commands_on "$WORK/empty"
run_all "$WORK/startup.txt" 1
commands_on "$CORPUS"
run_all "$WORK/runs.txt" "$RUNS"

echo "Corpus: 32 files, $((32 * SIZE_MB)) MiB; least bytes that decide the groups: $((least / 1048576)) MiB"
python3 - "$WORK/runs.txt" "$least" "$WORK/startup.txt" <<'PY'
import sys, statistics
rows, order = {}, []
for line in open(sys.argv[1]):
    name, secs, kb, read = line.rstrip("\n").split("\t")
    if name not in rows:
        rows[name] = []
        order.append(name)
    rows[name].append((float(secs), int(kb), int(read)))
least = int(sys.argv[2])
startup = {}
for line in open(sys.argv[3]):
    name, _, _, read = line.rstrip("\n").split("\t")
    startup[name] = int(read)
peers = [statistics.median(r[0] for r in rows[n]) for n in order if not n.startswith("quillmere")]
fastest = min(peers)
print(f"{'tool':24} {'median s':>9} {'min s':>7} {'peak MB':>8} {'read MiB':>9} {'read/least':>10}"
      f" {'start MiB':>9} {'search/least':>12} {'time/fastest peer':>18}")
for name in order:
    t = [r[0] for r in rows[name]]
    med = statistics.median(t)
    read = statistics.median(r[2] for r in rows[name])
    start = startup.get(name, 0)
    print(f"{name:24} {med:9.2f} {min(t):7.2f} {max(r[1] for r in rows[name]) / 1024:8.1f}"
          f" {read / 1048576:9.0f} {read / least:10.2f} {start / 1048576:9.0f} {(read - start) / least:12.3f}"
          f" {med / fastest:18.2f}")
PY

# Every tool must find the 8 pairs and nothing else.
pairs=$(grep -c '^  ' "$WORK/out0" || true)
echo "quillmere-find listed $pairs files (16 expected: the 8 pairs)"
