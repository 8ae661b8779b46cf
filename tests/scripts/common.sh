# shellcheck shell=bash
# What the tests of the scripts share: a tally of failed checks, the check
# that a run left nothing of itself, and the end that reports the tally.

failures=0
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    failures=$((failures + 1))
}

# expect_nothing_left TMP: the run, given TMP as its TMPDIR, stopped and removed its fixture folder
# and every process that names TMP within seconds, and left nothing else there either (Wine's
# server folder, wine-XXXXXX, included). A process still running is ended: TMP is this test's own.
expect_nothing_left() {
    local tmp=$1 left pid others
    # (The pattern's brackets keep grep from finding its own command line.)
    for _ in $(seq 20); do
        left=$(grep -ls -- "${tmp%p}[p]/" /proc/[0-9]*/cmdline /proc/[0-9]*/environ | cut -d/ -f3 | sort -u | grep -vx "$$" || true)
        [[ -z $left && -z $(ls -d "$tmp"/tavora-fixture.* 2>/dev/null) ]] && break
        sleep 0.5
    done
    [[ -z $(ls -d "$tmp"/tavora-fixture.* 2>/dev/null) ]] || fail "left behind: $(ls -A "$tmp")"
    if [[ -n $left ]]; then
        fail "left running: $(for pid in $left; do tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-80; echo; done)"
        for pid in $left; do kill -KILL "$pid" 2>/dev/null || true; done
    fi
    others=$(find "$tmp" -mindepth 1 -maxdepth 1 ! -name 'tavora-fixture.*' -printf '%f ')
    [[ -z $others ]] || fail "left behind: $others"
}

end_checks() {
    if [[ $failures -gt 0 ]]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
