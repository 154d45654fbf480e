#!/usr/bin/env bash
# Every include points down: src/data, src/update, src/steam, src/app and
# src/selftest stand in that order, with src/main.cpp on top. A file includes
# from its own folder and the folders below it; only the App and the self-test
# draw, so only they include Dear ImGui (its headers and backends, under any
# folder).
# An include is judged by the file the compiler opens: a quoted one is looked
# for in the including file's folder, then in src and the other include
# folders, an angled one in src and the others; the first that exists wins,
# with its links and ".." resolved as the system does. An include that names
# no existing file is judged by every place it could be looked for.
# Usage: check_layers.sh [SRC_DIR [INCLUDE_DIR...]], the include folders after
# src in the order the compiler has them; names each include that
# points up.
set -euo pipefail
src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}
[ -d "$src" ] || { echo "check_layers: no folder $src" >&2; exit 2; }
shift || true
others=("$@")
layers=(data update steam app selftest)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
gui_from=${rank[app]}
top=${#layers[@]}  # beside main.cpp
src=$(cd -- "$src" && pwd)
src_real=$(cd -P -- "$src" && pwd)
start=$PWD

# Sets path to the file an existing name opens, links and ".." resolved as the
# system does (without a process for each).
physical() {
    if [ -L "$1" ]; then path=$(realpath -e -- "$1"); return; fi
    local dir=${1%/*}
    if cd -P -- "${dir:-/}" 2>/dev/null; then
        path=$PWD/${1##*/}
        cd -- "$start"
    else
        path=$(realpath -m -- "$1")
    fi
}

# Sets path to a missing name with "." and ".." taken out as words.
lexical() {
    local -a parts out=()
    local part IFS=/
    read -r -a parts <<<"$1"
    for part in "${parts[@]}"; do
        case $part in
            '' | .) ;;
            ..) [ ${#out[@]} -eq 0 ] || unset 'out[-1]' ;;
            *) out+=("$part") ;;
        esac
    done
    path="/${out[*]}"
}

# Sets to: the layer a resolved path lies in, top for a file beside main.cpp,
# -1 outside src or in a folder that is no layer.
layer_of() {
    local rel
    case $1 in
        "$src_real"/*) rel=${1#"$src_real"/} ;;
        "$src"/*) rel=${1#"$src"/} ;;
        *) to=-1; return ;;
    esac
    if [ "$rel" = "${rel#*/}" ]; then to=$top; else to=${rank[${rel%%/*}]:--1}; fi
}

draws() {
    local lower=/${1,,} name
    name=${lower##*/}
    [[ $name == imgui* || $name == imconfig* || $name == imstb* || $lower == */backends/* ]]
}

# The directive, comments before its name, then <name> or "name".
directive='^[[:space:]]*#[[:space:]]*[a-z_]+[[:space:]]*(/\*[^*]*\*/[[:space:]]*)*([<"])([^">]+)[">]'
bad=0
while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    if [ "$rel" = "${rel#*/}" ]; then
        own=$top
    else
        folder=${rel%%/*}
        own=${rank[$folder]:--1}
        if [ "$own" -lt 0 ]; then
            echo "$rel: src/$folder is not a known layer (add it to $0)"
            bad=1
            continue
        fi
    fi
    here=$(dirname -- "$file")
    while IFS=: read -r line text; do
        if ! [[ $text =~ $directive ]]; then
            echo "$rel:$line: includes by a macro, which cannot be judged: $text"
            bad=1
            continue
        fi
        delim=${BASH_REMATCH[2]}
        target=${BASH_REMATCH[3]}
        if draws "$target" && [ "$own" -lt "$gui_from" ]; then
            echo "$rel:$line: includes $target, but only app and selftest draw"
            bad=1
            continue
        fi
        if [[ $target == /* ]]; then
            bases=("")
        elif [ "$delim" = '"' ]; then
            bases=("$here/" "$src/" "${others[@]/%//}")
        else
            bases=("$src/" "${others[@]/%//}")
        fi
        candidates=()
        for base in "${bases[@]}"; do candidates+=("$base$target"); done
        opened=() found=0
        for candidate in "${candidates[@]}"; do
            if [ -f "$candidate" ]; then physical "$candidate"; opened=("$path") found=1; break; fi
        done
        if [ $found = 0 ]; then
            for candidate in "${candidates[@]}"; do lexical "$candidate"; opened+=("$path"); done
        fi
        for path in "${opened[@]}"; do
            if [ $found = 1 ] && draws "$path" && [ "$own" -lt "$gui_from" ]; then
                echo "$rel:$line: includes $target ($path), but only app and selftest draw"
                bad=1
                break
            fi
            layer_of "$path"
            # A missing file only counts where it would stand in a layer.
            if [ "$to" -gt "$own" ] && { [ $found = 1 ] || [ "$to" -ne "$top" ]; }; then
                rel_path=${path#"$src_real"/}
                echo "$rel:$line: includes $target (src/${rel_path#"$src"/}), a layer above its own"
                bad=1
                break
            fi
        done
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*(include|include_next|import)([^a-z_]|$)' "$file")
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
exit "$bad"
