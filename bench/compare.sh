#!/usr/bin/env bash
# Compares quillmere-find with fdupes, jdupes, rdfind and duff on one folder
# (default /usr): wall time (hyperfine, warm cache), peak memory, and whether
# quillmere-find finds the same groups as fdupes.
#
# Usage: bench/compare.sh [FOLDER]
# Expects a built build/quillmere-find (or QUILLMERE_FIND=path). Installs the
# peer tools with apt-get when they are missing.
set -euo pipefail

FOLDER=${1:-/usr}
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(dirname "$HERE")
QF=${QUILLMERE_FIND:-$ROOT/build/quillmere-find}
RUNS=${RUNS:-3}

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
  "$(printf '%q' "$QF") $(printf '%q' "$FOLDER")"
  "fdupes -r $(printf '%q' "$FOLDER")"
  "jdupes -r -z $(printf '%q' "$FOLDER")"
  "cd $(printf '%q' "$WORK/rdfind") && rdfind -dryrun true $(printf '%q' "$FOLDER")"
  "duff -r $(printf '%q' "$FOLDER")"
)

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
