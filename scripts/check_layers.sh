#!/usr/bin/env bash
# Every include points down: src/data, src/update, src/steam, src/app and
# src/selftest stand in that order, with src/main.cpp on top. A file includes
# from its own folder and the folders below it; only the App and the self-test
# draw, so only they include Dear ImGui.
# Usage: check_layers.sh [SRC_DIR]; names each include that points up.
set -euo pipefail
src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}
layers=(data update steam app selftest)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
gui_from=${rank[app]}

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
    while IFS=: read -r line target; do
        if [[ $target == imgui* ]]; then
            if [ "$own" -lt "$gui_from" ]; then
                echo "$rel:$line: includes $target, but only app and selftest draw"
                bad=1
            fi
            continue
        fi
        [[ $target == */* ]] || continue
        to=${rank[${target%%/*}]:--1}
        if [ "$to" -gt "$own" ]; then
            echo "$rel:$line: includes $target, a layer above its own"
            bad=1
        fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file" |
             sed -E 's/^([0-9]+):[^<"]*[<"]([^">]+)[">].*/\1:\2/')
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
exit "$bad"
