#!/usr/bin/env bash
# The main window's own speed and memory, offscreen:
#  - a whole search of FOLDER (default /usr) through the real window, against
#    quillmere-find on the same folder (wall time, hyperfine; peak memory);
#  - building a result of 10,000 groups and 100,000 files, marking all but the
#    first and cancelling all;
#  - starting with 100,000 and 200,000 exclusion patterns in the settings.
# Usage: bench/window.sh [FOLDER]   (builds the window_bench target first)
set -euo pipefail
FOLDER=${1:-/usr}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$ROOT/build" --target window_bench quillmere-find >/dev/null
WB=$ROOT/build/window_bench
QF=$ROOT/build/quillmere-find
command -v hyperfine >/dev/null || apt-get install -y hyperfine >/dev/null

"$QF" "$FOLDER" >/dev/null 2>&1 || true   # warm the cache
hyperfine --warmup 1 --runs "${RUNS:-3}" -N \
  "$QF $FOLDER" "$WB search $FOLDER" --export-json /tmp/window_bench.json
python3 - <<'PY'
import json
r = json.load(open('/tmp/window_bench.json'))['results']
cli, win = r[0]['median'], r[1]['median']
print(f"window / quillmere-find: {win:.2f} s / {cli:.2f} s = {win / cli:.2f} (target <= 1.3)")
PY
for cmd in "$QF $FOLDER" "$WB search $FOLDER"; do
  /usr/bin/time -f "peak memory %M KB: $cmd" $cmd >/dev/null 2>/tmp/window_bench.time || true
  tail -1 /tmp/window_bench.time
done
"$WB" build 10000 10
# The result page: sorting, filtering and the list of duplicates only.
"$WB" view 10000 10
# Start-up with a long exclusion list: linear in its length.
for n in 100000 200000; do "$WB" start $n; done
