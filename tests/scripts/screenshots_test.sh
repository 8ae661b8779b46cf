#!/usr/bin/env bash
# The pictures of the README and the Japanese guide, made again as the README says, with the
# 64-bit twin (`scripts/demo --docs --program=win64`, which runs scripts/screenshots) into a
# folder of the test's own: the four pictures, each the same pixels as its picture in docs/ (the
# README: the twin gives the same pixels as the shipped program), docs/ itself untouched, the
# program and its stand-in font named, a relative --out taken from the folder it runs in, the sentence's size printed, and everything it started
# stopped and removed.
#   screenshots_test.sh REPOSITORY
set -euo pipefail
repo=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/tavora-screenshots-test.XXXXXX")
# The fixtures' server runs as the postgres user and must reach its folder below this one.
chmod 755 "$work"
mkdir -m 755 "$work/tmp"
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

docs_state() { (cd "$repo/docs" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum); }
docs_state >"$work/docs-before"

status=0
(cd "$work" && env -u TAVORA_FIXTURE_DIR TMPDIR="$work/tmp" \
    timeout 1200 bash "$repo/scripts/demo" --docs --program=win64 --out=pictures >"$work/out" 2>&1) ||
    status=$?
cat "$work/out"
[[ $status -eq 0 ]] || fail "scripts/demo --docs --program=win64: exit $status"

grep -qF "screenshots: photographing $repo/build/win64/shell/TavoraRepair.exe" "$work/out" ||
    fail "it does not name the 64-bit twin as the program it photographs"
grep -qE '^screenshots: MS UI Gothic is drawn with .*Ume UI Gothic' "$work/out" ||
    fail "it does not name Ume UI Gothic as MS UI Gothic's stand-in"
# The README: the sentence in the window measures 282 x 19 pixels, as on Windows.
grep -qE '^demo: the sentence: .*MS UI Gothic at 19 px: 282 x 19 ' "$work/out" ||
    fail "it does not print the sentence's size as 282 x 19"

for picture in 1-main-window 2-confirmation 3-success 4-error-no-server; do
    made=$work/pictures/$picture.png
    if [[ ! -f $made ]]; then
        fail "no $picture.png in the folder given with --out"
        continue
    fi
    grep -qF "screenshots: $made" "$work/out" || fail "it does not name $made"
    differing=$(compare -metric AE "$made" "$repo/docs/$picture.png" null: 2>&1) || true
    if [[ $differing != 0 ]]; then
        fail "$picture.png differs from docs/$picture.png in ${differing} pixels"
    else
        echo "screenshots test: $picture.png is docs/$picture.png, pixel for pixel"
    fi
done
[[ $(find "$work/pictures" -type f | wc -l) -eq 4 ]] ||
    fail "the folder holds other than the four pictures: $(ls "$work/pictures")"
docs_state | diff -u "$work/docs-before" - >&2 || fail "docs/ changed although --out named another folder"

# Stopped and removed: its fixture folder, every process that names it, and all else.
expect_nothing_left "$work/tmp"
end_checks
