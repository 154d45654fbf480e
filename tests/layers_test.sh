#!/usr/bin/env bash
# The include check on small trees: each row is the file, the include it
# holds, whether the check must pass it, and the other files of the tree
# ("name=>target" is a symbolic link, "name+>header" a file including header),
# also one outside src, beside it; "@linked" puts the tree elsewhere and makes
# src a link to it.
# Usage: layers_test.sh CHECK_SCRIPT
set -u
check=$1
cases=(
    'data/a.cpp|#include "app/app.h"|fail'
    'data/a.h|#include "data/paths.h"|pass'
    'update/a.cpp|#include "steam/vdf.h"|fail'
    'update/a.cpp|#include "selftest/harness.h"|fail'
    'steam/a.cpp|#include "update/version.h"|pass'
    'steam/a.cpp|  #  include "app/widgets.h" // drawn here|fail'
    'steam/a.cpp|#include <imgui.h>|fail'
    'steam/a.cpp|#include "../app/widgets.h"|fail'
    'steam/a.cpp|#include "steam/../app/widgets.h"|fail'
    'app/a.cpp|#include "../steam/vdf.h"|pass'
    'update/a.cpp|#include <backends/imgui_impl_sdl3.h>|fail'
    'app/a.cpp|#include <backends/imgui_impl_sdl3.h>|pass'
    'update/a.cpp|#include <SDL3/SDL.h>|pass'
    'app/a.cpp|#include "selftest/harness.h"|fail'
    'app/a.cpp|#include <imgui_internal.h>|pass'
    'selftest/a.cpp|#include "app/app.h"|pass'
    'main.cpp|#include "selftest/self_test.h"|pass'
    'tools/a.cpp|#include "data/paths.h"|fail'
    # Where the compiler looks: the file's own folder, then src.
    'steam/a.cpp|#include "./app/widgets.h"|fail|app/widgets.h'
    'steam/a.cpp|#include "./app/widgets.h"|fail'
    'steam/a.cpp|#include "./app/widgets.h"|pass|app/widgets.h steam/app/widgets.h'
    'steam/a.cpp|#include "../../src/app/widgets.h"|fail|app/widgets.h'
    'steam/a.cpp|#include "../src/app/widgets.h"|fail|app/widgets.h'
    'steam/a.cpp|#include <../src/app/widgets.h>|fail|app/widgets.h'
    'steam/a.cpp|#include "../../src/app/widgets.h"|fail'
    'app/a.cpp|#include "../../src/steam/vdf.h"|pass|steam/vdf.h'
    'steam/a.cpp|#include "ui/widgets.h"|fail|app/widgets.h steam/ui=>../app'
    'steam/a.cpp|#include "w.h"|fail|app/widgets.h steam/w.h=>../app/widgets.h'
    'steam/a.cpp|#include "../../elsewhere/x.h"|pass|../elsewhere/x.h'
    'steam/a.cpp|#include /* why */ "app/widgets.h"|fail'
    'steam/a.cpp|#include_next <app/widgets.h>|fail'
    'steam/a.cpp|#define W "app/widgets.h"\n#include W|fail'
    'update/a.cpp|#include <imconfig.h>|fail'
    'update/a.cpp|#include "imstb_textedit.h"|fail'
    'app/a.cpp|#include <imstb_truetype.h>|pass'
    # Spellings the compiler reads as an include.
    'steam/a.cpp|# /* why */ include "app/widgets.h"|fail'
    'steam/a.cpp|%:include "app/widgets.h"|fail|app/widgets.h'
    'steam/a.cpp|#inc\\\nlude "app/widgets.h"|fail|app/widgets.h'
    'steam/a.cpp|#include "app/widgets.h"|fail|app/widgets.h @linked'
    # What the compiler cannot read cannot be judged.
    'steam/a.cpp|#error stop|fail'
    # A header's own include is its own: the file opening it is not named.
    'steam/b.h|#include "app/widgets.h"|fail|app/widgets.h steam/a.cpp+>b.h'
)
# Each row's tree lies deep in a folder of its own, so that no ".." of a row
# leaves it, and the check works in a temporary folder of this test's own,
# which it must leave empty.
own=$(mktemp -d)
trap 'rm -rf "$own"' EXIT
mkdir "$own/tmp"
failed=0
for row in "${cases[@]}"; do
    IFS='|' read -r file include want others <<<"$row"
    row_dir=$(mktemp -d "$own/row.XXXXXX")
    dir=$row_dir/1/2/3/4
    mkdir -p "$dir"
    linked=0
    for other in $others; do
        name=${other%%[=+]>*}
        [ "$other" != @linked ] || { linked=1; continue; }
        mkdir -p "$(dirname "$dir/src/$name")"
        case $other in
            *'=>'*) ln -s "${other#*=>}" "$dir/src/$name" ;;
            *'+>'*) printf '#include "%s"\n' "${other#*+>}" >"$dir/src/$name" ;;
            *) echo '// a header' >"$dir/src/$other" ;;
        esac
    done
    mkdir -p "$(dirname "$dir/src/$file")"
    printf '// a file\n%b\n' "$include" >"$dir/src/$file"
    if [ $linked = 1 ]; then
        mv "$dir/src" "$dir/tree"
        ln -s tree "$dir/src"
    fi
    out=$(TMPDIR=$own/tmp bash "$check" "$dir/src" 2>&1)
    rc=$?
    rm -rf "$row_dir"
    left=$(find "$own/tmp" -mindepth 1 -maxdepth 1)
    if [ -n "$left" ]; then
        echo "FAIL: $file with '$include' ($others) left in its temporary folder: $left"
        failed=1
        find "$own/tmp" -mindepth 1 -delete
    fi
    if [ "$want" = pass ] && [ "$rc" -ne 0 ]; then
        echo "FAIL: $file with '$include' ($others) was refused: $out"
        failed=1
    elif [ "$want" = fail ] && { [ "$rc" -ne 1 ] || [[ $out != "$file"* ]]; }; then
        echo "FAIL: $file with '$include' ($others) was let through, or another file named first (exit $rc): $out"
        failed=1
    fi
done
exit "$failed"
