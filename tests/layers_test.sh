#!/usr/bin/env bash
# The include check on one-file trees: each row is the file, the include it
# holds and whether the check must pass it.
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
)
failed=0
for row in "${cases[@]}"; do
    IFS='|' read -r file include want <<<"$row"
    dir=$(mktemp -d)
    mkdir -p "$(dirname "$dir/src/$file")"
    printf '// a file\n%s\n' "$include" >"$dir/src/$file"
    out=$(bash "$check" "$dir/src" 2>&1)
    rc=$?
    rm -rf "$dir"
    if [ "$want" = pass ] && [ "$rc" -ne 0 ]; then
        echo "FAIL: $file with '$include' was refused: $out"
        failed=1
    elif [ "$want" = fail ] && { [ "$rc" -ne 1 ] || [[ $out != "$file"* ]]; }; then
        echo "FAIL: $file with '$include' was let through (exit $rc): $out"
        failed=1
    fi
done
exit "$failed"
