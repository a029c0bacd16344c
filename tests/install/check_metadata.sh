#!/bin/sh
# Validates what an installed tree tells the desktop about the program: the menu
# entry, the AppStream file and the manual page, with the tools distributions use.
# Usage: check_metadata.sh TREE VERSION, where TREE is an installed prefix (holding
# bin/ and share/) or a build folder, which is then installed into a throw-away prefix.
set -eu
version="$2"
app_id=fr.orvandine.pixalune
here=$(dirname "$0")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "metadata: $*" >&2; exit 1; }
if [ -f "$1/CMakeCache.txt" ]; then
  prefix="$scratch/prefix"
  cmake --install "$1" --prefix "$prefix" >/dev/null
else
  prefix="$1"
fi

desktop="$prefix/share/applications/$app_id.desktop"
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
manpage="$prefix/share/man/man1/pixalune.1.gz"

out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"

# appstreamcli fails on errors and warnings only; its infos and pedantic notes
# (an unknown tag, a summary in lower case) are held to as well. AppStream before
# 1.0 predates <developer>, which 1.0 asks for in place of <developer_name>: that
# one note is the only one allowed, and only from those older validators.
out=$(appstreamcli validate --no-net --no-color --pedantic "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
notes=$(printf '%s\n' "$out" | grep '^[EWIP]: ' || true)
as_version=$(appstreamcli --version | sed -n 's/^AppStream[^0-9]*\([0-9][0-9.]*\).*/\1/p' | head -n 1)
[ -n "$as_version" ] || fail "cannot read appstreamcli's version: $(appstreamcli --version)"
if [ "${as_version%%.*}" -lt 1 ]; then
  notes=$(printf '%s\n' "$notes" | grep -v "^I: $app_id:[0-9]*: unknown-tag developer\$" || true)
fi
[ -z "$notes" ] || fail "appstreamcli validate: $out"
python3 "$here/check_metainfo.py" "$metainfo" "$prefix/share/applications" "$version" || fail "AppStream content"

# The page renders, and groff has nothing to warn about.
warnings=$(zcat "$manpage" | groff -ww -man -Tutf8 -z 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff -ww: $warnings"
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$manpage" 2>"$scratch/man.err") ||
  fail "man -l failed: $(cat "$scratch/man.err")"
[ ! -s "$scratch/man.err" ] || fail "man -l: $(cat "$scratch/man.err")"
for needle in NAME SYNOPSIS OPTIONS KEYS FILES ENVIRONMENT "EXIT STATUS" \
              Pixalune.ini XDG_CONFIG_HOME MonMutexProject1.lock XDG_RUNTIME_DIR "/tmp/pixalune-<uid>" \
              DISPLAY WAYLAND_DISPLAY HOME Print Alt+Print; do
  printf '%s\n' "$rendered" | grep -qF -- "$needle" || fail "the manual page does not mention $needle"
done
# Every option the program's own help lists is in the manual too.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/pixalune" --help) || fail "pixalune --help failed"
options=$(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "pixalune --help lists no option"
for option in $options; do
  printf '%s\n' "$rendered" | grep -qF -- "$option" || fail "the manual page does not describe $option"
done
echo "metadata ok"
