#!/usr/bin/env bash
# scripts/build.sh and the run command, copied beside a stand-in deps.sh and
# run with a stand-in cmake first on PATH, so nothing is fetched or built: the
# CMake calls they make, each as "[arg][arg]...", and the launcher's start
# ("[started]" and its arguments), for a table of arguments.
# Usage: build_script_test.sh BUILD_SCRIPT RUN_SCRIPT
set -u
script=$1 run_script=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
top=$work/tree
mkdir -p "$top/scripts" "$top/build" "$work/bin"
cp "$script" "$top/scripts/build.sh"
cp "$run_script" "$top/scripts/run.sh"
# The launcher an older build left.
cat >"$top/build/wqx-launcher" <<'END'
#!/bin/sh
printf '[started]' >>"$CMAKE_CALLS"
printf '[%s]' "$@" >>"$CMAKE_CALLS"
echo >>"$CMAKE_CALLS"
END
cat >"$top/scripts/deps.sh" <<'END'
#!/bin/sh
echo "deps: preparing" >&2
[ -z "${FAIL_DEPS:-}" ] || exit 1
echo "-DNOT_THE_LAST_LINE=1"
echo "-DCMAKE_PREFIX_PATH=/stand-in/sdl -DWQX_IMGUI_DIR=/stand-in/imgui"
END
cat >"$work/bin/cmake" <<'END'
#!/bin/sh
printf '[%s]' "$@" >>"$CMAKE_CALLS"
echo >>"$CMAKE_CALLS"
[ "$1" != -S ] || [ -z "${FAIL_CONFIGURE:-}" ] || exit 1
[ "$1" != --build ] || [ -z "${FAIL_BUILD:-}" ] || exit 1
END
chmod +x "$top/scripts/deps.sh" "$work/bin/cmake" "$top/build/wqx-launcher"

configure="[-S][$top][-B][$top/build][-U][SDL3_DIR][-DCMAKE_PREFIX_PATH=/stand-in/sdl][-DWQX_IMGUI_DIR=/stand-in/imgui]"
build="[--build][$top/build]"
jobs="[--parallel][$(nproc)]"
# Script | environment | arguments, one per line | the calls expected | exit
cases=(
    "build.sh||-DWQX_DISC_SHA1=0123456789abcdef0123456789abcdef01234567
-DWQX_DISC_SIZE=2048
-DWQX_RELEASE_REPO=owner/a name|${configure}[-DWQX_DISC_SHA1=0123456789abcdef0123456789abcdef01234567][-DWQX_DISC_SIZE=2048][-DWQX_RELEASE_REPO=owner/a name]
$build$jobs|0"
    "build.sh|||$configure
$build$jobs|0"
    "build.sh||--target
wqx-launcher
-DWQX_DISC_SIZE=|${configure}[-DWQX_DISC_SIZE=]
${build}[--target][wqx-launcher]$jobs|0"
    "build.sh|FAIL_DEPS=1|-DWQX_DISC_SIZE=2048||1"
    "build.sh|FAIL_CONFIGURE=1|-DWQX_DISC_SIZE=2048|${configure}[-DWQX_DISC_SIZE=2048]|1"
    "build.sh|FAIL_BUILD=1|-DWQX_DISC_SIZE=2048|${configure}[-DWQX_DISC_SIZE=2048]
$build$jobs|1"
    "run.sh||--no-update-check|$configure
${build}[--target][wqx-launcher]$jobs
[started][--no-update-check]|0"
    "run.sh|FAIL_BUILD=1|--no-update-check|$configure
${build}[--target][wqx-launcher]$jobs|1"
)
failed=0
for row in "${cases[@]}"; do
    IFS='|' read -r -d '' run setting given want want_rc <<<"$row"
    want_rc=${want_rc%$'\n'}
    args=()
    [ -z "$given" ] || mapfile -t args <<<"$given"
    rm -f "$work/calls"
    touch "$work/calls"
    env ${setting:+"$setting"} CMAKE_CALLS="$work/calls" PATH="$work/bin:$PATH" \
        bash "$top/scripts/$run" "${args[@]}" >"$work/out" 2>&1
    rc=$?
    # The generator is chosen by what the machine has.
    got=$(sed 's/\[-G\]\[Ninja\]//' "$work/calls")
    if [ "$got" != "$want" ] || [ $((rc != 0)) -ne "$want_rc" ]; then
        printf 'FAIL: %s %s (%s) exited %d with CMake calls\n%s\nnot\n%s\n%s\n' "$run" \
            "$(printf '[%s]' "${args[@]}")" "$setting" "$rc" "$got" "$want" "$(cat "$work/out")"
        failed=1
    fi
done
exit "$failed"
