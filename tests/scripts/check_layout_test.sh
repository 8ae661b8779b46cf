#!/usr/bin/env bash
# scripts/check-layout on a small tree of the project's shape: the clean tree passes, and each
# break of the shape that the script promises to find fails it, with a message naming the file.
#   check_layout_test.sh REPOSITORY
set -euo pipefail
repo=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/tavora-layout.XXXXXX")
trap 'rm -rf "$work"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# A tree as the project's: four folders, each with its target, shell on top.
clean_tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree"/{core,db,repair,shell,tests}
    cd "$work/tree"
    git init -q .
    local folder target below
    declare -A target=([core]=tavora_core [db]=tavora_db [repair]=tavora_repair [shell]=tavora_shell)
    declare -A below=([core]="" [db]=core [repair]=db [shell]=repair)
    for folder in core db repair shell; do
        printf '#pragma once\n' >"$folder/$folder.h"
        if [[ -n ${below[$folder]} ]]; then
            printf '#include "%s/%s.h"\n' "${below[$folder]}" "${below[$folder]}" >"$folder/$folder.cpp"
            printf 'add_library(%s %s.cpp)\ntarget_link_libraries(%s PUBLIC %s)\n' \
                "${target[$folder]}" "$folder" "${target[$folder]}" "${target[${below[$folder]}]}" \
                >"$folder/CMakeLists.txt"
        else
            printf '#include "core/core.h"\n' >"$folder/$folder.cpp"
            printf 'add_library(%s %s.cpp)\n' "${target[$folder]}" "$folder" >"$folder/CMakeLists.txt"
        fi
    done
    printf '#include "shell/shell.h"\n' >tests/test.cpp
}

# One case a line: WHAT IT BREAKS | THE MESSAGE (a text it holds) | A SHELL COMMAND IN THE TREE
cases=(
    "an include from a folder above | core/core.cpp: core/ includes db/db.h from db/ | echo '#include \"db/db.h\"' >>core/core.cpp"
    "an include two folders up | db/db.cpp: db/ includes shell/shell.h | echo '#include \"shell/shell.h\"' >>db/db.cpp"
    "an include not from the root | include \"core.h\" is not written from the repository root | echo '#include \"core.h\"' >>core/core.cpp"
    "a test's include not from the root | tests/test.cpp: include \"x.h\" | echo '#include \"x.h\"' >>tests/test.cpp"
    "a target linking one above | db/CMakeLists.txt links tavora_repair | echo 'target_link_libraries(tavora_db PRIVATE tavora_repair)' >>db/CMakeLists.txt"
    "sources from another folder | shell/CMakeLists.txt builds sources from outside | echo 'target_sources(tavora_shell PRIVATE ../core/core.cpp)' >>shell/CMakeLists.txt"
    "a folder without its CMake file | repair/CMakeLists.txt is missing | rm repair/CMakeLists.txt"
    "two paths differing in case | differ only in case | printf '#pragma once\n' >core/Core.h"
)

clean_tree
if ! bash "$repo/scripts/check-layout" "$work/tree" >"$work/out" 2>&1; then
    fail "the clean tree fails: $(cat "$work/out")"
fi
for entry in "${cases[@]}"; do
    what=${entry%% | *}
    rest=${entry#* | }
    message=${rest%% | *}
    change=${rest#* | }
    clean_tree
    bash -c "$change"
    if bash "$repo/scripts/check-layout" "$work/tree" >"$work/out" 2>&1; then
        fail "$what passes: $(cat "$work/out")"
    elif ! grep -qF -- "$message" "$work/out"; then
        fail "$what: no '$message' in: $(cat "$work/out")"
    else
        echo "ok  $what: $(grep -F -- "$message" "$work/out" | head -n 1)"
    fi
done
# The project itself, as scripts/test runs it.
bash "$repo/scripts/check-layout" >"$work/out" 2>&1 || fail "the repository fails: $(cat "$work/out")"

end_checks
