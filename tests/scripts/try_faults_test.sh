#!/usr/bin/env bash
# scripts/try-faults as its header promises, on a small repository of its own where a `cmake` and
# a `ctest` first on PATH stand in for the builds and the suites (each fault marks the file it
# changes, and they read the mark), and scripts/setup and the fixtures do nothing but say so:
# each fault is applied once to a clone of the last commit and put back before the next, and
# reported as caught by the compiler, caught by the test that failed, SURVIVES or NOT APPLIED;
# a fault whose labels name shipped is committed in the clone first; --only replays just the
# faults named; the exit code is 0 only when every fault was caught; the work tree is never
# touched, and the clone and the fixtures are gone at the end.
#   try_faults_test.sh REPOSITORY
set -euo pipefail
repo=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/tavora-try-faults.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/shims"

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The repository: try-faults as it is, the file the faults change, setup and fixtures that log.
p=$work/project
mkdir -p "$p/scripts/fixtures" "$p/tests/faults"
cp "$repo/scripts/try-faults" "$p/scripts/"
printf '#!/bin/bash\necho setup >>"%s/log"\n' "$work" >"$p/scripts/setup"
# The fixtures as try-faults starts them: a folder, the watcher, then up in a session of its own.
cat >"$p/scripts/fixtures/lib.sh" <<LIB
fx_ensure_dir() { TAVORA_FIXTURE_DIR=\$(mktemp -d "$work/tmp/fixture.XXXXXX"); : >"\$TAVORA_FIXTURE_DIR/env.sh"; }
fx_guard() { echo fx_guard >>"$work/log"; }
fx_session() { "\$@" & }
fx_down() { echo fx_down >>"$work/log"; rm -rf "\$TAVORA_FIXTURE_DIR"; }
LIB
printf '#!/bin/bash\necho fx_up >>"%s/log"\n' "$work" >"$p/scripts/fixtures/up"
printf 'int answer() { return 42; }\nint twice() { return 2; }\nint twice() { return 2; }\n' \
    >"$p/code.cpp"
cp "$p/code.cpp" "$work/code.orig"
# ID FILE REGEX REPLACEMENT PRESET LABELS, tab-separated.
faults=(
    "# a comment, and a blank line next"
    ""
    "caught|code.cpp|return 42;|return 41; // CAUGHT|native|^unit\$"
    "survives|code.cpp|return 42;|return 43;|native|^unit\$"
    "compiler|code.cpp|return 42;|return; // BROKEN|win64|^ui\$"
    "missing|code.cpp|return 99;|return 98;|native|^unit\$"
    "twice|code.cpp|return 2;|return 3;|native|^unit\$"
    "shipped|code.cpp|return 42;|return 40; // CAUGHT|win64|^shipped\$"
)
for fault in "${faults[@]}"; do
    printf '%s\n' "${fault//|/$'\t'}"
done >"$p/tests/faults/demo.tsv"
git -C "$p" init -q
git -C "$p" add -A
git -C "$p" -c user.name=t -c user.email=t@localhost commit -qm base

# The stand-ins, run in the clone: each records what it saw of the file and of git.
cat >"$work/shims/cmake" <<SHIM
#!/bin/bash
[[ \$1 == --build ]] || exit 0
[[ \$PWD != "$p" ]] || echo "cmake in the work tree" >>"$work/log"
grep -q BROKEN code.cpp && { echo "code.cpp:1: error: broken" >&2; exit 1; }
exit 0
SHIM
cat >"$work/shims/ctest" <<SHIM
#!/bin/bash
[[ \$PWD != "$p" ]] || echo "ctest in the work tree" >>"$work/log"
echo "ctest \$* | \$(grep -c 'return 4[0-3]' code.cpp) changed | \$(git status --porcelain | wc -l) uncommitted | \$(git log -1 --format=%s)" >>"$work/log"
if grep -q CAUGHT code.cpp; then
    echo "The following tests FAILED:"
    printf '\t  7 - fake_suite (Failed)\n'
    exit 8
fi
echo "100% tests passed"
SHIM
chmod +x "$work/shims/cmake" "$work/shims/ctest"

# try LIST-AND-OPTIONS...: runs try-faults; its output in $work/out, its exit code in $status.
try() {
    rm -f "$work/log"
    status=0
    (cd "$p" && env PATH="$work/shims:$PATH" TMPDIR="$work/tmp" \
        timeout 120 bash scripts/try-faults "$@" >"$work/out" 2>&1) || status=$?
    cat "$work/out"
}
expect_line() { # TEXT: a line of the output holds it
    grep -qF -- "$1" "$work/out" || fail "no '$1' in the output"
}
after_each_run() {
    cmp -s "$p/code.cpp" "$work/code.orig" || fail "the work tree's code.cpp changed"
    [[ -z $(git -C "$p" status --porcelain) ]] || fail "the work tree changed: $(git -C "$p" status --porcelain)"
    [[ $(git -C "$p" log --format=%s) == base ]] || fail "the work tree's history changed"
    [[ -z $(ls -A "$work/tmp") ]] || fail "left $(ls -A "$work/tmp") behind"
    grep -q '^fx_down$' "$work/log" || fail "the fixtures were not taken down"
    ! grep -q 'in the work tree' "$work/log" || fail "built or tested in the work tree"
}

echo "== every fault of the list"
try tests/faults/demo.tsv
after_each_run
[[ $status -ne 0 ]] || fail "exit 0 although faults survive and do not apply"
expect_line "demo/caught: caught by fake_suite"
expect_line "demo/survives: SURVIVES (^unit\$ on native"
expect_line "demo/compiler: caught by the compiler"
expect_line "demo/missing: NOT APPLIED"
expect_line "demo/twice: NOT APPLIED"
expect_line "demo/shipped: caught by fake_suite"
expect_line "try-faults: 3 caught, 1 survive (demo/survives), 2 not applied (demo/missing demo/twice)"
# Each suite saw its own fault alone, on a file put back after the one before; the shipped
# fault's, committed.
mapfile -t runs < <(grep '^ctest ' "$work/log")
[[ ${#runs[@]} -eq 3 ]] || fail "ctest ran ${#runs[@]} times, not 3: ${runs[*]}"
for run in "${runs[@]}"; do
    [[ $run == *"| 1 changed |"* ]] || fail "a suite saw other than its one fault: $run"
    [[ $run == *"--no-tests=error"* ]] || fail "a suite may pass by running no test: $run"
done
[[ ${runs[0]:-} == "ctest --test-dir build/native -L ^unit\$ "* ]] || fail "the first fault's suite: ${runs[0]:-}"
[[ ${runs[0]:-} == *"| 1 uncommitted | base" ]] || fail "a fault of another label is committed: ${runs[0]:-}"
[[ ${runs[2]:-} == "ctest --test-dir build/win64 -L ^shipped\$ "* ]] || fail "the shipped fault's suite: ${runs[2]:-}"
[[ ${runs[2]:-} == *"| 0 uncommitted | fault shipped" ]] || fail "the shipped fault is not committed first: ${runs[2]:-}"

echo "== --only"
try tests/faults/demo.tsv --only caught compiler
after_each_run
[[ $status -eq 0 ]] || fail "--only caught compiler: exit $status, though both were caught"
expect_line "try-faults: 2 caught, 0 survive, 0 not applied"
! grep -qE 'demo/(survives|missing|twice|shipped)' "$work/out" || fail "--only replayed faults not named"

for id in survives missing; do
    try tests/faults/demo.tsv --only "$id"
    after_each_run
    [[ $status -ne 0 ]] || fail "--only $id: exit 0"
done

end_checks
