#!/usr/bin/env bash
# `scripts/demo --shipped`, as the README gives it, on a machine without a display: it releases
# the current commit into build/demo-release and never into dist/, runs those 32-bit bytes as a
# WoW64 process, works the program itself (a screenshot of each step), shows the repair in the
# tables after, and stops and removes everything it started.
# The release's two builds are stood in for by a `cmake` first on PATH that gives each the bytes
# of this commit's release (what the shipped suite's shipped_release made with two real builds);
# every other cmake call, the release's checks and all the rest run for real.
#   demo_shipped_test.sh REPOSITORY RELEASED-EXE
set -euo pipefail
repo=$(realpath "$1")
released=$(realpath "$2")
[[ -f $released ]] || { echo "FAIL: no release $released to stand in for the builds" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tavora-demo-test.XXXXXX")
# The fixtures' server runs as the postgres user and must reach its folder below this one.
chmod 755 "$work"
mkdir -m 755 "$work/tmp" "$work/shims"
watcher=
trap '[[ -z $watcher ]] || kill "$watcher" 2>/dev/null; rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

real_cmake=$(command -v cmake)
cat >"$work/shims/cmake" <<SHIM
#!/bin/bash
# The release's configure (cmake -S) and build (cmake --build DIR) of its clean trees.
case \$1 in
    -S) echo "configure \$*" >>"$work/builds"; exit 0 ;;
    --build)
        if [[ \$2 != --preset ]]; then
            echo "build \$2" >>"$work/builds"
            mkdir -p "\$2/shell" && cp "$released" "\$2/shell/TavoraRepair.exe"
            exit 0
        fi
        ;;
esac
exec "$real_cmake" "\$@"
SHIM
chmod +x "$work/shims/cmake"

dist_record=$work/dist-before
bash "$repo/tests/shipped/dist_unchanged" before "$repo/dist" "$dist_record" >/dev/null
rm -rf "$repo/build/demo-release" "$repo/build/demo"

# Which program ran: every process whose command line names the demo's release, and its loader.
(
    while sleep 0.2; do
        for cmdline in /proc/[0-9]*/cmdline; do
            if grep -qa 'demo-release' "$cmdline" 2>/dev/null; then
                pid=${cmdline#/proc/}
                pid=${pid%/cmdline}
                # The loader, then the program as the process names itself (Wine puts the
                # Windows path there).
                printf '%s|%s\n' "$(readlink "/proc/$pid/exe" 2>/dev/null)" \
                    "$(tr '\0' '\n' <"$cmdline" 2>/dev/null | head -n 1)" >>"$work/ran"
            fi
        done
    done
) &
watcher=$!

status=0
(cd "$work" && env -u DISPLAY -u TAVORA_FIXTURE_DIR PATH="$work/shims:$PATH" TMPDIR="$work/tmp" \
    timeout 1200 bash "$repo/scripts/demo" --shipped >"$work/out" 2>&1) || status=$?
kill "$watcher" 2>/dev/null || true
watcher=
cat "$work/out"
[[ $status -eq 0 ]] || fail "scripts/demo --shipped: exit $status"

# The release: made by scripts/release, into build/demo-release, and never into dist/.
[[ $(grep -c '^build ' "$work/builds" 2>/dev/null) -eq 2 ]] ||
    fail "scripts/release did not build twice: $(cat "$work/builds" 2>/dev/null)"
cmp -s "$repo/build/demo-release/TavoraRepair.exe" "$released" ||
    fail "build/demo-release/TavoraRepair.exe is not this commit's release"
(cd "$repo/build/demo-release" && sha256sum --quiet -c TavoraRepair.exe.sha256) ||
    fail "build/demo-release has no SHA-256 file that holds"
bash "$repo/tests/shipped/dist_unchanged" after "$repo/dist" "$dist_record" ||
    fail "scripts/demo --shipped changed dist/"

# The program that ran: the release, as a 32-bit process.
program=$(grep -iE '[\\/]demo-release[\\/]TavoraRepair\.exe"?$' "$work/ran" 2>/dev/null | sort -u | head -n 1 || true)
if [[ -z $program ]]; then
    fail "no process of build/demo-release/TavoraRepair.exe was seen: $(sort -u "$work/ran" 2>/dev/null | head -n 5)"
else
    echo "demo test: the program ran: $program"
    # The loader's ELF class, byte 5 of the file: 1 for 32-bit (`file` is not on a fresh Debian).
    [[ $(od -An -tx1 -j4 -N1 "${program%%|*}" 2>/dev/null | tr -d ' ') == 01 ]] ||
        fail "the program did not run as a 32-bit process: $program"
fi

# Without a display it worked the program itself: a screenshot of each step, as PNG.
shots=$(find "$repo/build/demo" -name '*.png' 2>/dev/null | wc -l)
[[ $shots -ge 3 ]] || fail "build/demo holds $shots screenshots: $(ls "$repo/build/demo" 2>&1)"
[[ -z $(find "$repo/build/demo" -name '*.bmp' 2>/dev/null) ]] || fail "build/demo still holds BMP files"

# The tables after: the output table of 46 columns, and the nine columns added.
after=$(sed -n '/^demo: the database after/,$p' "$work/out")
grep -qE 'tmp_user_file_select_out +47 columns: client_key, select_1, select_2 \.\.\. select_46' <<<"$after" ||
    fail "the tables after do not show the new output table"
grep -qE 'tmp_user_file_select_out +0 rows' <<<"$after" || fail "the output table after is not empty"
grep -qE 'tmp_user_file_select +select_44, width_44, select_45, width_45, select_46, width_46$' <<<"$after" ||
    fail "the columns added to tmp_user_file_select are not shown"
grep -qE 'tmp_user_file_data +value_44, value_45, value_46$' <<<"$after" ||
    fail "the columns added to tmp_user_file_data are not shown"

# Stopped and removed: its fixture folder, every process that names it, and all else.
expect_nothing_left "$work/tmp"
end_checks
