#!/usr/bin/env bash
# A build of the tree configured with a disc record compiles the disc check
# with exactly that record, as checked, and one configured without a record
# with none: the record's definitions are read from the disc check's compile
# commands, for a table of records given one after the other to one build.
# Usage: disc_record_build_test.sh CMAKE SOURCE_DIR IMGUI_DIR SDL3_DIR
# Exits 77 (skipped) when the build found no Dear ImGui or SDL to configure with.
set -u
cmake=$1 source_dir=$2 imgui=$3 sdl=$4
if [ ! -f "$imgui/imgui.cpp" ] || [ ! -d "$sdl" ]; then
    echo "skipped: no Dear ImGui ($imgui) or SDL ($sdl) to configure a build with"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every compile command of one source file, one a line.
cat >"$work/commands.cmake" <<'END'
file(READ "${COMMANDS}" json)
file(WRITE "${OUT}" "")
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${json}" ${i} file)
  if(file STREQUAL SOURCE)
    string(JSON command GET "${json}" ${i} command)
    file(APPEND "${OUT}" "${command}\n")
  endif()
endforeach()
END

# SHA-1 | size | the disc check's record definitions, sorted, or "none"
cases=(
    '0123456789ABCDEF0123456789abcdef01234567|0734003200|WQX_DISC_SHA1="0123456789abcdef0123456789abcdef01234567" WQX_DISC_SIZE=734003200ULL'
    'fedcba9876543210fedcba9876543210fedcba98|18446744073709551615|WQX_DISC_SHA1="fedcba9876543210fedcba9876543210fedcba98" WQX_DISC_SIZE=18446744073709551615ULL'
    '||none'
)
failed=0
for row in "${cases[@]}"; do
    IFS='|' read -r sha size want <<<"$row"
    if ! "$cmake" -S "$source_dir" -B "$work/build" -DBUILD_TESTING=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        "-DSDL3_DIR=$sdl" "-DWQX_IMGUI_DIR=$imgui" "-DWQX_DISC_SHA1=$sha" "-DWQX_DISC_SIZE=$size" \
        >"$work/out" 2>&1; then
        echo "FAIL: configuring with SHA-1 '$sha' and size '$size' failed: $(tail -n 20 "$work/out")"
        failed=1
        continue
    fi
    "$cmake" "-DCOMMANDS=$work/build/compile_commands.json" "-DSOURCE=$source_dir/src/app/disc.cpp" \
        "-DOUT=$work/commands" -P "$work/commands.cmake" || { failed=1; continue; }
    if [ ! -s "$work/commands" ]; then
        echo "FAIL: no compile command of src/app/disc.cpp with SHA-1 '$sha' and size '$size'"
        failed=1
        continue
    fi
    while IFS= read -r command; do
        # The shell's quoting of the definitions aside.
        got=$(tr -d '\\' <<<"$command" | grep -o -- '-DWQX_DISC_[A-Z0-9_]*=[^ ]*' | sed 's/^-D//' | sort | paste -sd ' ')
        if [ "${got:-none}" != "$want" ]; then
            echo "FAIL: SHA-1 '$sha' and size '$size' compiled the disc check with '${got:-none}', not '$want': $command"
            failed=1
        fi
    done <"$work/commands"
done
exit "$failed"
