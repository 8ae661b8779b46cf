#!/usr/bin/env bash
# What the README's commands answer to arguments they do not take: each refuses with its usage
# and exit code 2 before it starts any install, build, server or Wine, and leaves nothing behind;
# a password outside the rule is refused with the reason; and the README's example, both ways.
#   commands_test.sh REPOSITORY
set -euo pipefail
repo=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/tavora-commands.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/shims"

# Whatever a refusal would start, had it gone on: recorded, and nothing done.
for tool in cmake apt-get dpkg-query wine wine64 wineserver Xvfb pg_ctl initdb npm; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/started"\nexit 1\n' "$tool" "$work" >"$work/shims/$tool"
    chmod +x "$work/shims/$tool"
done

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# One case a line: EXIT | STDOUT (exactly; - for any) | STDERR (a text it holds) | COMMAND...
# Fields are split on " | "; the command's words on blanks.
cases=(
    "2 | - | usage: scripts/demo [--auto] [--shipped] | scripts/demo --frobnicate"
    "2 | - | usage: scripts/demo [--auto] [--shipped] | scripts/demo --auto --shipped --docs"
    "2 | - | usage: scripts/demo [--auto] [--shipped] | scripts/demo --shipped=yes"
    # --docs hands what follows to scripts/screenshots, which refuses what it does not know.
    "2 | - | usage: scripts/screenshots [--program= | scripts/demo --docs --frobnicate"
    "2 | - | usage: scripts/screenshots [--program= | scripts/screenshots --frobnicate"
    "2 | - | usage: scripts/screenshots [--program= | scripts/screenshots win64"
    "2 | - | usage: scripts/scramble-password PASSWORD | --descramble VALUE | scripts/scramble-password"
    "2 | - | usage: scripts/scramble-password PASSWORD | --descramble VALUE | scripts/scramble-password --descramble"
    "2 | - | usage: scripts/scramble-password PASSWORD | --descramble VALUE | scripts/scramble-password S1tePassw0 T3wiQcvwx2"
    "2 | - | usage: scripts/scramble-password PASSWORD | --descramble VALUE | scripts/scramble-password --frobnicate"
    "1 | - | scramble-password: | scripts/scramble-password short"
    "1 | - | scramble-password: | scripts/scramble-password --descramble short"
    "0 | T3wiQcvwx2 | - | scripts/scramble-password S1tePassw0"
    "0 | S1tePassw0 | - | scripts/scramble-password --descramble T3wiQcvwx2"
    "2 | - | try-faults: unknown option --frobnicate | scripts/try-faults --frobnicate"
    "2 | - | inspect-win32: $work/missing.exe not found | scripts/inspect-win32 $work/missing.exe"
)

for entry in "${cases[@]}"; do
    [[ $entry == \#* ]] && continue
    want_status=${entry%% | *}
    rest=${entry#* | }
    want_out=${rest%% | *}
    rest=${rest#* | }
    # The usage texts hold " | " themselves: the command is what follows the last separator.
    command=${rest##* | }
    want_err=${rest% | *}
    read -ra words <<<"$command"
    rm -f "$work/started"
    # A usage refusal starts nothing at all; the others may ask cmake for the password rule.
    path=$PATH
    [[ $want_status -ne 2 ]] || path=$work/shims:$PATH
    status=0
    (cd "$work" && env -u DISPLAY PATH="$path" TMPDIR="$work/tmp" \
        timeout 60 "$repo/${words[0]}" "${words[@]:1}" >"$work/out" 2>"$work/err" </dev/null) ||
        status=$?
    [[ $status -eq $want_status ]] ||
        fail "$command: exit $status, not $want_status: $(head -c 300 "$work/err")"
    if [[ $want_out != - && $(cat "$work/out") != "$want_out" ]]; then
        fail "$command: printed '$(head -c 300 "$work/out")', not '$want_out'"
    fi
    if [[ $want_err != - ]] && ! grep -qF -- "$want_err" "$work/err"; then
        fail "$command: does not say '$want_err': $(head -c 300 "$work/err")"
    fi
    if [[ $want_status -ne 0 && ! -s $work/err ]]; then
        fail "$command: refused without a word"
    fi
    [[ ! -e $work/started ]] || fail "$command: started $(head -n 1 "$work/started")"
    [[ -z $(ls -A "$work/tmp") ]] || fail "$command: left $(ls -A "$work/tmp") in its temporary folder"
    echo "ok  $command -> $status"
done

end_checks
