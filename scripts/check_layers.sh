#!/usr/bin/env bash
# Every include points down: src/data, src/update, src/steam, src/app and
# src/selftest stand in that order, with src/main.cpp on top. A file includes
# from its own folder and the folders below it; only the App and the self-test
# draw, so only they include Dear ImGui (or its backends, under any folder).
# An include is judged by the file it reaches, a "../" one from the including
# file's folder.
# Usage: check_layers.sh [SRC_DIR]; names each include that points up.
set -euo pipefail
src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}
layers=(data update steam app selftest)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
gui_from=${rank[app]}

# Sets resolved to the path with "." and ".." taken out; a ".." that climbs
# above the start stays in front.
normalize() {
    local -a parts out=()
    local part IFS=/
    read -r -a parts <<<"$1"
    for part in "${parts[@]}"; do
        case $part in
            '' | .) ;;
            ..) if [ ${#out[@]} -gt 0 ] && [ "${out[-1]}" != .. ]; then unset 'out[-1]'; else out+=(..); fi ;;
            *) out+=("$part") ;;
        esac
    done
    resolved="${out[*]}"
}

[ -d "$src" ] || { echo "check_layers: no folder $src" >&2; exit 2; }
bad=0
while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    if [ "$rel" = "${rel#*/}" ]; then
        own=${#layers[@]}  # main.cpp
    else
        folder=${rel%%/*}
        own=${rank[$folder]:--1}
        if [ "$own" -lt 0 ]; then
            echo "$rel: src/$folder is not a known layer (add it to $0)"
            bad=1
            continue
        fi
    fi
    here=
    [ "$rel" = "${rel#*/}" ] || here=${rel%/*}/
    while IFS=: read -r line delim target; do
        # Dear ImGui and its backends, under whatever folder they are reached.
        lower=/${target,,}
        if [[ $lower == */imgui* || $lower == /backends/* ]]; then
            if [ "$own" -lt "$gui_from" ]; then
                echo "$rel:$line: includes $target, but only app and selftest draw"
                bad=1
            fi
            continue
        fi
        # As the compiler looks: a quoted include from the file's own folder
        # first, then from src.
        if [ "$delim" = '"' ] && { [[ $target == ./* || $target == ../* ]] || [ -f "$src/$here$target" ]; }; then
            normalize "$here$target"
        elif [[ $target == */* ]]; then
            normalize "$target"
        else
            continue
        fi
        case $resolved in
            .. | ../*) continue ;;  # outside the sources
            */*) to=${rank[${resolved%%/*}]:--1} ;;
            *) to=${#layers[@]} ;;  # beside main.cpp
        esac
        if [ "$to" -gt "$own" ]; then
            echo "$rel:$line: includes $target (src/$resolved), a layer above its own"
            bad=1
        fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" |
             sed -E 's/^([0-9]+):[^<"]*([<"])([^">]+)[">].*/\1:\2:\3/')
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
exit "$bad"
