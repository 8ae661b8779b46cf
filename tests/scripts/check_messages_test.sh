#!/usr/bin/env bash
# scripts/check-messages on copies of the README and the Japanese guide: as they are they pass;
# a quote that drifts from the program's text and a corner bracket without its partner each fail
# it with exit code 1 and a message naming the document and line; so does a document that quotes
# nothing.
#   check_messages_test.sh REPOSITORY
set -euo pipefail
repo=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/tavora-messages.XXXXXX")
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# One case a line: DOCUMENT | WHAT | TEXT (once in the document) | REPLACEMENT | MESSAGE
cases=(
    "README.md | a quote one character off | 「実行」. Nothing happens | 「実行する」. Nothing happens | 「実行する」 is not a text of the program"
    "README.md | a filled-in text with the wrong stem | 「'Servername' の取得に失敗しました.」 | 「'Servername' の読取に失敗しました.」 | 「'Servername' の読取に失敗しました.」 is not a text of the program"
    "README.md | a line break where the program has none | 正常に完了しました。<br>この画面を閉じてTavoraで年次更新を進めてください。」 (「情報」) | 正常に完了しました。この画面を<br>閉じてTavoraで年次更新を進めてください。」 (「情報」) | is not a text of the program"
    "docs/ja/README.md | a quote one character off in the guide | 「Tavora ODBC設定がありません。」と表示され | 「Tavora ODBC 設定がありません。」と表示され | 「Tavora ODBC 設定がありません。」 is not a text of the program"
    "docs/ja/README.md | a corner bracket without its partner | ボタン「実行」が 1 つあります | ボタン「実行が 1 つあります | a corner bracket without its partner"
)

run() { # DOCUMENT...: exit status of check-messages on them, its output in $work/out
    local status=0
    "$repo/scripts/check-messages" "$@" >"$work/out" 2>&1 || status=$?
    return $status
}

mkdir -p "$work/docs/ja"
cp "$repo/README.md" "$work/README.md"
cp "$repo/docs/ja/README.md" "$work/docs/ja/README.md"
run "$work/README.md" "$work/docs/ja/README.md" || fail "the documents as they are fail: $(cat "$work/out")"
run || fail "the default documents fail: $(cat "$work/out")"

for entry in "${cases[@]}"; do
    IFS='|' read -r document what rx replacement message <<<"${entry// | /|}"
    cp "$repo/$document" "$work/$document"
    # The line of the change, or nothing when the text is not there exactly once.
    line=$(python3 - "$work/$document" "$rx" "$replacement" <<'PY'
import sys
path, old, new = sys.argv[1:4]
text = open(path, encoding="utf-8").read()
if text.count(old) == 1:
    print(text[:text.index(old)].count("\n") + 1)
    open(path, "w", encoding="utf-8").write(text.replace(old, new))
PY
    )
    [[ -n $line ]] || { fail "$what: the text is not once in $document"; continue; }
    status=0
    run "$work/$document" || status=$?
    if [[ $status -ne 1 ]]; then
        fail "$what: exit $status, not 1: $(cat "$work/out")"
    elif ! grep -qF -- "$message" "$work/out"; then
        fail "$what: no '$message' in: $(cat "$work/out")"
    elif ! grep -q -- "$document:$line:" "$work/out"; then
        fail "$what: the message does not name $document:$line: $(cat "$work/out")"
    else
        echo "ok  $what: $(head -n 1 "$work/out")"
    fi
    cp "$repo/$document" "$work/$document"
done

printf '# No quotes here.\n' >"$work/empty.md"
status=0
run "$work/empty.md" || status=$?
[[ $status -eq 1 ]] && grep -qF 'quotes no text of the program' "$work/out" ||
    fail "a document without quotes: exit $status: $(cat "$work/out")"

end_checks
