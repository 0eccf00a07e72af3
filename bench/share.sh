#!/usr/bin/env bash
# Duplicate finders on a network share, played by the latency file system
# (bench/latencyfs): every request (lookup, getattr, open, read, readdir)
# is answered after DELAY, served by many threads, over a share-like tree
# (bench/share_tree.py). For each delay: wall time and peak memory of
# quillmere-find, jdupes -r, rdfind and fdupes -r, the walk alone
# (quillmere-find -G 1T) against find -size, and the floor: the requests
# quillmere-find made, at the most it had in flight, times the delay, plus
# the time to read the bytes it read through the share with no wait.
# Each run gets a fresh mount, so nothing is in the share's client cache.
#
# Usage: bench/share.sh [TREE]   (default /var/tmp/quillmere-share, written
#   when missing)
#   DELAYS="1000 5000" (microseconds), PEERS="jdupes rdfind fdupes" (an
#   empty PEERS runs quillmere-find alone), QUILLMERE_FIND, LATENCYFS
#   (build/latencyfs), QUILLMERE_FIND_BASE (another build, added).
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$HERE")
QF=${QUILLMERE_FIND:-$ROOT/build/quillmere-find}
LFS=${LATENCYFS:-$ROOT/build/latencyfs}
TREE=${1:-/var/tmp/quillmere-share}
DELAYS=${DELAYS:-1000 5000}
PEERS=${PEERS-jdupes rdfind fdupes}

for tool in "$QF" "$LFS"; do
  [[ -x $tool ]] || { echo "share.sh: $tool not found; build first" >&2; exit 1; }
done
[[ -e /dev/fuse ]] && command -v fusermount3 >/dev/null || { echo "share.sh: needs /dev/fuse and fusermount3" >&2; exit 1; }
. "$HERE/peers.sh"
need_tools jdupes rdfind fdupes python3

if [[ ! -e $TREE/.complete ]]; then
  rm -rf "$TREE"
  python3 "$HERE/share_tree.py" "$TREE"
  touch "$TREE/.complete"
fi

WORK=$(mktemp -d)
MNT=$WORK/mnt
mkdir -p "$MNT" "$WORK/rdfind"
LFS_PID=
unmount() {
  if [[ -n $LFS_PID ]]; then
    kill "$LFS_PID" 2>/dev/null || true
    wait "$LFS_PID" 2>/dev/null || true
    LFS_PID=
  fi
  mountpoint -q "$MNT" && fusermount3 -u -z "$MNT" || true
}
trap 'unmount; rm -rf "$WORK"' EXIT

# mount DELAY: a fresh mount of the tree; its figures go to $WORK/lfs.err.
mount_share() {
  coproc LFS_PROC { exec "$LFS" -d "$1" "$TREE" "$MNT" 2>"$WORK/lfs.err"; }
  LFS_PID=$LFS_PROC_PID
  local line
  read -r line <&"${LFS_PROC[0]}" || { echo "share.sh: latencyfs did not mount" >&2; exit 1; }
}

# run NAME DELAY COMMAND: one run on a fresh mount; prints a row and keeps
# the figures in $WORK/last (seconds, peak KB, requests, bytes, most in flight).
run() {
  local name=$1 delay=$2 cmd=$3
  mount_share "$delay"
  /usr/bin/time -f '%e %M' -o "$WORK/time1" bash -c "$cmd" >"$WORK/out" 2>/dev/null || true
  unmount
  local secs kb req bytes depth
  read -r secs kb < <(tail -n 1 "$WORK/time1")
  read -r req bytes depth < <(awk '/^latencyfs:/ {print $3, $5, $7}' "$WORK/lfs.err")
  echo "$secs $kb $req $bytes $depth" >"$WORK/last"
  printf '%-26s %6s ms %9s %9.1f %9s %8s %6s\n' "$name" "$((delay / 1000))" "$secs" "$(echo "$kb / 1024" | bc -l)" \
    "$req" "$((bytes / 1048576))" "$depth"
}

q() { printf '%q' "$1"; }

# Reading speed through the share with no wait: every file once, 16 at a time.
mount_share 0
start=$(date +%s.%N)
find "$MNT" -type f -print0 | xargs -0 -P 16 -n 32 cat >/dev/null
elapsed=$(echo "$(date +%s.%N) - $start" | bc -l)
unmount
total=$(du -sb --apparent-size "$TREE" | cut -f1)
rate=$(echo "$total / $elapsed" | bc -l)
printf 'Tree %s: %s files, %d MB; read through the share with no wait at %.0f MB/s\n\n' "$TREE" \
  "$(find "$TREE" -type f ! -name .complete | wc -l)" "$((total / 1048576))" "$(echo "$rate / 1048576" | bc -l)"

# The same search on the local tree: its peak memory.
/usr/bin/time -f '%e %M' -o "$WORK/time1" "$QF" -q "$TREE" >"$WORK/local.out" 2>/dev/null || true
read -r lsecs lkb <"$WORK/time1"
printf 'Local search of the tree: %s s, peak %.1f MB\n\n' "$lsecs" "$(echo "$lkb / 1024" | bc -l)"

printf '%-26s %9s %9s %9s %9s %8s %6s\n' tool delay seconds "peak MB" requests "MB read" depth
for delay in $DELAYS; do
  run quillmere-find "$delay" "$(q "$QF") -q $(q "$MNT")"
  read -r qsecs qkb qreq qbytes qdepth <"$WORK/last"
  cp "$WORK/out" "$WORK/share.out"
  if [[ -n ${QUILLMERE_FIND_BASE:-} ]]; then
    run "quillmere-find (base)" "$delay" "$(q "$QUILLMERE_FIND_BASE") -q $(q "$MNT")"
  fi
  run "quillmere-find -G 1T" "$delay" "$(q "$QF") -q -G 1T $(q "$MNT")"
  read -r wsecs _ <"$WORK/last"
  run "find -size +1T" "$delay" "find $(q "$MNT") -type f -size +1099511627776c"
  read -r fsecs _ <"$WORK/last"
  jsecs=
  for peer in $PEERS; do
    case $peer in
      jdupes) run "jdupes -r" "$delay" "jdupes -r $(q "$MNT")"; read -r jsecs _ <"$WORK/last" ;;
      rdfind) run "rdfind -dryrun true" "$delay" "cd $(q "$WORK/rdfind") && rdfind -dryrun true $(q "$MNT")" ;;
      fdupes) run "fdupes -r" "$delay" "fdupes -r $(q "$MNT")" ;;
    esac
  done
  floor=$(echo "$qreq * $delay / 1000000 / $qdepth + $qbytes / $rate" | bc -l)
  printf '  floor: %d requests / %d in flight x %d ms + %d MB at %.0f MB/s = %.2f s; ours %.2f x the floor\n' \
    "$qreq" "$qdepth" "$((delay / 1000))" "$((qbytes / 1048576))" "$(echo "$rate / 1048576" | bc -l)" "$floor" \
    "$(echo "$qsecs / $floor" | bc -l)"
  printf '  walk alone: %.3f x find -size\n' "$(echo "$wsecs / $fsecs" | bc -l)"
  [[ -n $jsecs ]] && printf '  ours: %.3f x jdupes -r\n' "$(echo "$qsecs / $jsecs" | bc -l)"
  printf '  peak memory: %.2f x the local search\n' "$(echo "$qkb / $lkb" | bc -l)"
  # The groups found through the share are those of the local search.
  if sed "s#$MNT#$TREE#g" "$WORK/share.out" | cmp -s - "$WORK/local.out"; then
    echo "  groups: identical to the local search"
  else
    echo "  groups: DIFFER from the local search"
  fi
  echo
done
