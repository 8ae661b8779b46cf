#!/usr/bin/env bash
# scripts/make-icon OUT.ico draws the icon that the program carries: the same bytes as the
# committed shell/MAINICON.ico (no time stamps, so the same drawing gives the same file), and
# leaves nothing in its temporary folder.
#   make_icon_test.sh REPOSITORY
set -euo pipefail
repo=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/tavora-icon.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"

fail() { echo "FAIL: $*" >&2; exit 1; }

TMPDIR=$work/tmp "$repo/scripts/make-icon" "$work/drawn.ico" >"$work/out" 2>&1 ||
    fail "make-icon failed: $(cat "$work/out")"
grep -qx "wrote $work/drawn.ico" "$work/out" || fail "make-icon said: $(cat "$work/out")"
cmp "$work/drawn.ico" "$repo/shell/MAINICON.ico" ||
    fail "the icon drawn now is not shell/MAINICON.ico (a time stamp, or a drawing changed without its icon)"
[[ -z $(ls -A "$work/tmp") ]] || fail "make-icon left $(ls -A "$work/tmp")"
echo "all checks passed: $(stat -c %s "$work/drawn.ico") bytes, the same as shell/MAINICON.ico"
