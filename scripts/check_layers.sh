#!/usr/bin/env bash
# Every include points down: src/data, src/update, src/steam, src/app and
# src/selftest stand in that order, with src/main.cpp on top. A file includes
# from its own folder and the folders below it; only the App and the self-test
# draw, so only they include Dear ImGui (its headers and backends, under any
# folder).
# An include is judged by the file the compiler opens for it, however it is
# spelled: each source and header is preprocessed ($CXX, else c++) with src
# and the other include folders, and its own includes are read from the
# compiler's tree of the files it opened (-H), with links and ".." resolved.
# A header's includes count as the header's, never as those of a file that
# opens it. An include that names no existing file (listed by -M -MG) is
# judged by every place it could be looked for; to learn which file holds it,
# the compiler runs again with an empty stand-in at that name in a folder it
# searches last. Branches the preprocessor skips are not judged.
# Usage: check_layers.sh [SRC_DIR [INCLUDE_DIR...]], the include folders after
# src in the order the compiler has them; names each include that
# points up.
set -euo pipefail
src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}
[ -d "$src" ] || { echo "check_layers: no folder $src" >&2; exit 2; }
shift || true
others=("$@")
cxx=${CXX:-c++}
command -v "$cxx" >/dev/null || { echo "check_layers: no compiler $cxx (CXX names one)" >&2; exit 2; }
layers=(data update steam app selftest)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
gui_from=${rank[app]}
top=${#layers[@]}  # beside main.cpp
src=$(cd -- "$src" && pwd)
src_real=$(cd -P -- "$src" && pwd)
start=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
flags=(-std=c++20 -w -I "$src_real")
for dir in "${others[@]}"; do flags+=(-I "$(cd -- "$dir" && pwd)"); done

# preprocess N FILE [FLAG...]: FILE's tree of opened files in $work/N.tree,
# the names it depends on in $work/N.d, the compiler's status in $work/N.rc.
preprocess() {
    local n=$1 file=$2 rc=0
    shift 2
    (cd "$work" && LC_ALL=C "$cxx" "${flags[@]}" "$@" -x c++ -H -M -MG -MF "$work/$n.d" "$file") \
        >/dev/null 2>"$work/$n.tree" || rc=$?
    echo "$rc" >"$work/$n.rc"
}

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

shown() {
    local rel_path=${1#"$src_real"/}
    echo "src/${rel_path#"$src"/}"
}

# judge_opened FILE: an existing file that rel's own include opened.
judge_opened() {
    physical "$1"
    if { draws "$1" || draws "$path"; } && [ "$own" -lt "$gui_from" ]; then
        echo "$rel: includes $path, but only app and selftest draw"
        bad=1
        return
    fi
    layer_of "$path"
    if [ "$to" -gt "$own" ]; then
        echo "$rel: includes $(shown "$path"), a layer above its own"
        bad=1
    fi
}

# judge_missing NAME: an include naming no existing file, by every place the
# compiler would have looked for it.
judge_missing() {
    local name=$1 base
    if draws "$name" && [ "$own" -lt "$gui_from" ]; then
        echo "$rel: includes $name, but only app and selftest draw"
        bad=1
        return
    fi
    local -a bases=("$here/" "$src_real/" "${others[@]/%//}")
    [[ $name != /* ]] || bases=("")
    for base in "${bases[@]}"; do
        lexical "$base$name"
        layer_of "$path"
        # A missing file only counts where it would stand in a layer.
        if [ "$to" -gt "$own" ] && [ "$to" -ne "$top" ]; then
            echo "$rel: includes $name ($(shown "$path")), a layer above its own"
            bad=1
            return
        fi
    done
}

# Sets missing to the names in N.d that name no file; the compiler writes
# each file it opened with its folder, each missing one as it was written.
missing_names() {
    local deps entry
    local -a entries
    deps=$(<"$work/$1.d")
    deps=${deps//$'\\\n'/ }
    deps=${deps#*: }
    deps=${deps//'\ '/$'\1'}
    read -r -d '' -a entries <<<"$deps" || true
    missing=()
    for entry in "${entries[@]}"; do
        entry=${entry//$'\1'/ }
        if [[ $entry != /* ]] || [ ! -e "$entry" ]; then missing+=("$entry"); fi
    done
}

# Names rel and succeeds when the compiler could not read it.
stopped() {
    [ "$(<"$work/$1.rc")" != 0 ] || return 1
    echo "$rel: cannot be judged, the compiler stops: $(grep -m 1 error "$work/$1.tree" || tail -n 1 "$work/$1.tree")"
    bad=1
}

files=()
while IFS= read -r -d '' file; do files+=("$file"); done \
    < <(find "$src_real" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

jobs=$(nproc 2>/dev/null || echo 2)
running=0
for n in "${!files[@]}"; do
    preprocess "$n" "${files[$n]}" &
    if [ $((++running)) -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

bad=0
declare -A stand_ins
for n in "${!files[@]}"; do
    file=${files[$n]}
    rel=${file#"$src_real"/}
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
    if stopped "$n"; then continue; fi
    # Each missing name gets a stand-in in a folder of its own, deep enough
    # that its ".." stay inside; an absolute one cannot, and counts as the
    # file's own.
    missing_names "$n"
    stand_ins=()
    extra=()
    for k in "${!missing[@]}"; do
        name=${missing[$k]}
        if [[ $name == /* ]]; then judge_missing "$name"; continue; fi
        root=$work/stand-in.$n.$k
        IFS=/ read -r -a parts <<<"$name"
        for part in "${parts[@]}"; do [ "$part" != .. ] || root+=/s; done
        mkdir -p "$(dirname -- "$root/$name")"
        : >"$root/$name"
        # The compiler names it with the ".." taken out.
        lexical "$root/$name"
        stand_ins[$path]=$name
        extra+=(-idirafter "$root")
    done
    if [ ${#extra[@]} -gt 0 ]; then
        preprocess "$n" "$file" "${extra[@]}"
        if stopped "$n"; then continue; fi
    fi
    # The file's own includes are the tree's first level.
    while IFS= read -r line; do
        opened=${line#. }
        lexical "$opened"
        if [ -n "${stand_ins[$path]+set}" ]; then
            judge_missing "${stand_ins[$path]}"
        else
            judge_opened "$opened"
        fi
    done < <(grep '^\. ' "$work/$n.tree" || true)
done
exit "$bad"
