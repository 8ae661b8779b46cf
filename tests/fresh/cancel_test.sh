#!/usr/bin/env bash
# scripts/fresh-debian cancelled as CI cancels it: its output piped into tee, the whole process
# group TERMed, tee included, while the new system runs a command. That command, run as the
# ordinary user of the new system, reports what it sees there and leaves a process of its own in a
# session of its own that ignores TERM, as a stuck fixture would. After the cancel nothing of the
# run may remain: no process of it, no mount below its folder in any mount namespace, no folder.
# Needs root and the network (debootstrap and Debian's mirror): skipped without root. One to
# two and a half minutes, most of it for the new system.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: scripts/fresh-debian needs root"
    exit 77
fi
# A folder of its own: a real run going on meanwhile neither waits for it nor counts as its leftover.
export TAVORA_FRESH_PARENT=/var/tmp/tavora-fresh-debian-test
parent=$(realpath -m "$TAVORA_FRESH_PARENT")
marker=tavora-cancel-test-$$
work=$(mktemp -d "${TMPDIR:-/tmp}/tavora-fresh-cancel.XXXXXX")
group=

failures=0
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    failures=$((failures + 1))
}

# The processes that carry the marker in their command line (they ran in the new system); the
# bracket keeps grep from finding itself.
marked() { grep -lsE -- "tavora-cancel-tes[t]-$$" /proc/[0-9]*/cmdline | cut -d/ -f3 || true; }
# The processes of the cancelled group, by their group number.
in_group() { pgrep -g "$1" || true; }

# Whatever a red run leaves is removed here, so that the test itself leaks nothing: the group,
# the marked processes, then (the system's own mounts gone with them) its folder is left to the
# next scripts/fresh-debian, which removes leftovers first.
cleanup() {
    [[ -z $group ]] || kill -KILL -- "-$group" 2>/dev/null || true
    for pid in $(marked); do kill -KILL "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# What the command reports, then the stuck process, then a wait that the cancel ends.
# shellcheck disable=SC2016  # expanded in the new system
command='
echo "user: $(id -un) $(sudo -n id -un 2>/dev/null)"
echo "processes: $(ls -d /proc/[0-9]* | wc -l)"
echo "sys: $(awk "\$2 == \"/sys\" { print \$4 }" /proc/mounts)"
echo "devices: $(ls /dev | tr "\n" " ")"
setsid bash -c "trap \"\" TERM; exec -a MARKER-stuck sleep 600" </dev/null >/dev/null 2>&1 &
echo "command running"
exec -a MARKER sleep 600'
# Written in two parts, so that only the processes that run it carry the marker whole.
command=${command//MARKER/${marker%-test-*}\"\"-test-${marker##*-test-}}

# Its own process group, as a CI job's step has.
setsid bash -c '"$@" 2>&1 | tee "$0"' "$work/output" "$repo/scripts/fresh-debian" bash -c "$command" &
group=$!

up=false
for _ in {1..1200}; do
    if grep -q '^command running' "$work/output" 2>/dev/null && [[ $(marked | wc -l) -ge 2 ]]; then
        up=true
        break
    fi
    [[ -n $(in_group "$group") ]] || break
    sleep 1
done
if ! $up; then
    tail -n 30 "$work/output" >&2
    echo "FAIL: the new system never ran the command" >&2
    exit 1
fi

# What the command saw: the ordinary user, with sudo; its own processes only; a read-only /sys;
# no disk of this machine.
grep -q '^user: newcomer root$' "$work/output" ||
    fail "not the ordinary user with sudo: $(grep '^user:' "$work/output")"
seen=$(sed -n 's/^processes: //p' "$work/output")
[[ $seen =~ ^[0-9]+$ && $seen -lt 10 ]] ||
    fail "the command sees $seen processes, not only its own namespace's"
grep -q '^sys: ro,' "$work/output" || fail "/sys is not read-only: $(grep '^sys:' "$work/output")"
grep -Eq '^devices: .*\b(sd|vd|nvme|xvd|loop)' "$work/output" &&
    fail "this machine's disks are in the new system: $(grep '^devices:' "$work/output")"
# From here: the command is in a PID namespace of its own, and the run holds the folder's lock.
for pid in $(marked); do
    [[ $(readlink "/proc/$pid/ns/pid") != "$(readlink /proc/self/ns/pid)" ]] ||
        fail "process $pid of the new system runs in this machine's PID namespace"
done
flock -n "$parent" true 2>/dev/null && fail "the run does not hold the lock on $parent"

kill -TERM -- "-$group"
ended=false
for _ in {1..120}; do
    if [[ -z $(in_group "$group") ]]; then
        ended=true
        break
    fi
    sleep 1
done
$ended || fail "scripts/fresh-debian still runs 2 minutes after the TERM"
group=

left=$(marked)
[[ -z $left ]] || fail "processes of the new system remain: $(for pid in $left; do
    tr '\0' ' ' <"/proc/$pid/cmdline"; echo; done)"
mounts=$({ cat /proc/[0-9]*/mountinfo 2>/dev/null || true; } | awk -v dir="$parent" '
    index($5, dir "/") == 1 { print $5 }' | sort -u)
[[ -z $mounts ]] || fail "still mounted: $mounts"
runs=$(find "$parent" -mindepth 1 -maxdepth 1 2>/dev/null || true)
[[ -z $runs ]] || fail "folders remain: $runs"

if [[ $failures -gt 0 ]]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "cancelled: no process, mount or folder of the run remains"
