#!/usr/bin/env bash
# What cmake --install puts in place, checked as a package would be: every
# file there, the desktop entry and the AppStream metadata valid, the
# manuals free of roff warnings, and every option of quillmere-find in its
# manual and its bash completion.
# Usage: installed_files.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1
id=$2

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
for tool in appstreamcli desktop-file-validate groff; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool missing (scripts/deps.sh installs it)" >&2; exit 1; }
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install (is the build complete?)" >&2; exit 1; }

share=$prefix/share
for file in bin/quillmere bin/quillmere-find \
            share/quillmere/Language/English.qln share/quillmere/Language/Russian.qln \
            share/quillmere/help/quillmere.en.html share/quillmere/help/quillmere.ru.html \
            share/quillmere/help/quillmere.de.html share/quillmere/help/quillmere.ar.html \
            share/quillmere/help/page-settings-de.png share/quillmere/help/page-settings-ar.png \
            share/quillmere/help/quillmere.pl.html share/quillmere/help/quillmere.uk.html \
            share/quillmere/help/quillmere.tr.html share/quillmere/help/page-result-tr.png \
            share/quillmere/Language/Polish.qln share/quillmere/Language/Turkish.qln \
            share/quillmere/help/page-result.png share/quillmere/help/page-result-ru.png \
            "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
            share/icons/hicolor/scalable/apps/quillmere.svg \
            share/man/man1/quillmere.1.gz share/man/man1/quillmere-find.1.gz \
            share/bash-completion/completions/quillmere-find; do
  [ -f "$prefix/$file" ] || fail "$file not installed"
done
# Every language file and help page of the source tree is installed.
source_root=$(cd "$(dirname "$0")/../.." && pwd)
for file in "$source_root"/Language/*.qln; do
  [ -f "$share/quillmere/Language/${file##*/}" ] || fail "Language/${file##*/} not installed"
done
for file in "$source_root"/docs/help/*.html; do
  [ -f "$share/quillmere/help/${file##*/}" ] || fail "help/${file##*/} not installed"
done

desktop-file-validate "$share/applications/$id.desktop" || fail "desktop-file-validate"
# --strict: warnings fail too. validate-tree also checks that the desktop
# entry the metadata names is installed beside it.
appstreamcli validate --no-net --strict "$share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"

# Manuals: any roff warning (-ww) fails.
for page in quillmere quillmere-find; do
  warnings=$(gzip -dc "$share/man/man1/$page.1.gz" | groff -man -Tutf8 -ww -z 2>&1) || fail "$page.1 does not render"
  [ -z "$warnings" ] || fail "$page.1: $warnings"
done

# Every option --help names is in the manual and the completion, and the
# completion offers no option the program does not know.
help=$("$prefix/bin/quillmere-find" --help) || fail "installed quillmere-find --help"
"$prefix/bin/quillmere-find" --version | grep -qx 'quillmere-find [0-9.]*' || fail "installed quillmere-find --version"
manual=$(gzip -dc "$share/man/man1/quillmere-find.1.gz" | groff -man -Tascii -P-cbou 2>/dev/null)
completion=$share/bash-completion/completions/quillmere-find
bash -n "$completion" || fail "bash completion does not parse"
mapfile -t options < <(grep -oE '^ +(-[0-9A-Za-z], )?--[a-z-]+' <<<"$help" | grep -oE -- '--?[0-9A-Za-z-]+')
[ "${#options[@]}" -gt 10 ] || fail "too few options read from --help: ${options[*]}"
# What the completion offers for "-", with bash-completion's helpers
# stood in for.
offered=$(bash -c 'shopt -s extglob
  _init_completion() { words=(quillmere-find -); cword=1; cur=-; prev=quillmere-find; split=false; }
  _filedir() { :; }
  compopt() { :; }
  source "$1"
  _comp_quillmere_find
  printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" | sed 's/=$//' | sort)
[ "$offered" = "$(printf '%s\n' "${options[@]}" | sort)" ] ||
  fail "the completion offers $(echo $offered), --help names ${options[*]}"
for option in "${options[@]}"; do
  grep -qE -- "(^|[^-[:alnum:]])$option([^-[:alnum:]]|\$)" <<<"$manual" || fail "quillmere-find.1 does not name $option"
done

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed files: all checks passed"
