#!/usr/bin/env bash
# SDL's first build by scripts/deps.sh, from a copy of scripts/ with a
# scratch cache already holding SDL's and Dear ImGui's sources (marked
# complete), and stand-ins first on PATH for the package query and install,
# pkg-config, the patch and cmake. The stand-in build goes on until deps.sh's
# progress line about it showed, or until stopped; its configure or install
# may also go on until stopped. For a table of cases (it succeeds, its
# configure or build fails, a signal to deps.sh, to the build or run command
# above it, or to their process group, in the configure, build or install,
# or a run going beside it): the exit status, the last line (the CMake
# arguments, or the failure's name), the CMake calls made, that no process of
# the build or of the scripts is left, that no line came after that, more than
# 3 s on, that no work folder is left in the cache (but after a KILL, which
# cannot be trapped), that the next run leaves none and a whole SDL, and that
# a run's work folder stays while it goes on.
# Usage: deps_sdl_build_test.sh SCRIPTS_DIR
set -u
# In a session of its own, so that whatever a broken script leaves in this
# group is ended with it.
if [ "${DEPS_TEST_SESSION:-}" != "$$" ]; then
    exec setsid -w bash -c 'DEPS_TEST_SESSION=$$ exec bash "$0" "$@"' "$0" "$@"
fi
scripts=$1
work=$(mktemp -d)
top=$work/tree cache=$work/cache bin=$work/bin

# The processes running a program from the scratch folder: the stand-ins, the
# scripts copied there and their subshells (deps.sh's progress ticker).
scratch_processes() {
    local p a0 a1 a2
    for p in /proc/[0-9]*; do
        a0='' a1='' a2=''
        { IFS= read -r -d '' a0; IFS= read -r -d '' a1; IFS= read -r -d '' a2; } 2>/dev/null <"$p/cmdline"
        case "$a0|$a1|$a2" in "$work/"* | *"|$work/"*) echo "${p#/proc/}" ;; esac
    done
}
finish() {
    local pid
    for pid in $(scratch_processes); do kill -KILL "$pid" 2>/dev/null; done
    trap '' TERM
    kill -TERM -- "-$$" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

mkdir -p "$top" "$bin"
cp -a "$scripts" "$top/scripts"
for orig in sdl_orig imgui_orig; do
    tree=$(sed -n "s/^$orig=\(.*\)\.orig\.tar\.xz$/\1/p" "$top/scripts/deps.sh")
    mkdir -p "$cache/src/$tree"
    touch "$cache/src/$tree/CMakeLists.txt" "$cache/src/$tree/.complete"
done
cat >"$bin/dpkg-query" <<'END'
#!/bin/sh
echo "install ok installed"
END
cat >"$bin/apt-get" <<'END'
#!/bin/sh
echo "stand-in apt-get: nothing may be installed or downloaded here" >&2
exit 1
END
cp "$bin/apt-get" "$bin/sudo"
# No system SDL.
printf '#!/bin/sh\nexit 1\n' >"$bin/pkg-config"
printf '#!/bin/sh\ncat >/dev/null\n' >"$bin/patch"
# Notes each call's mode. Configure fails with FAIL_CONFIGURE, or goes on
# until stopped with CONFIGURE_FOREVER; a build fails without a configure
# before it, and runs a stand-in compiler in a process of its own; install
# makes the prefix, its library last (going on until stopped before that with
# INSTALL_FOREVER).
cat >"$bin/cmake" <<'END'
#!/bin/sh
# Until stopped, or until the scratch folder is gone.
forever() {
    while [ -d "$STANDIN_BIN" ]; do sleep 1; done
    exit 1
}
echo "$1" >>"$CMAKE_CALLS"
case $1 in
-S)
    while [ $# -gt 0 ]; do
        case $1 in
        -B) build=$2 ;;
        -DCMAKE_INSTALL_PREFIX=*) prefix=${1#*=} ;;
        esac
        shift
    done
    echo "-- Configuring the stand-in SDL"
    [ -z "${CONFIGURE_FOREVER:-}" ] || forever
    if [ -n "${FAIL_CONFIGURE:-}" ]; then
        echo "CMake Error: the stand-in configure failed"
        exit 1
    fi
    mkdir -p "$build" && echo "$prefix" >"$build/prefix"
    ;;
--build)
    [ -f "$2/prefix" ] || { echo "Error: $2 is not a CMake build directory"; exit 1; }
    "$STANDIN_BIN/compile" &
    wait $!
    ;;
--install)
    prefix=$(cat "$2/prefix")
    mkdir -p "$prefix/include" "$prefix/lib" && touch "$prefix/include/SDL.h"
    [ -z "${INSTALL_FOREVER:-}" ] || forever
    touch "$prefix/lib/libSDL3.a"
    ;;
esac
END
# Goes on until deps.sh showed a progress line about it (or forever with
# BUILD_FOREVER, till stopped or the scratch folder is gone), then ends as
# FAIL_BUILD says.
cat >"$bin/compile" <<'END'
#!/bin/sh
n=0
while [ -d "$STANDIN_BIN" ]; do
    n=$((n + 1))
    echo "[$n/2000] Building C object CMakeFiles/SDL3-static.dir/src/stand_in_$n.c.o"
    if [ -z "${BUILD_FOREVER:-}" ] && grep -q '^deps: SDL: \[' "$DEPS_OUT"; then
        [ -z "${FAIL_BUILD:-}" ] || { echo "ninja: build stopped: subcommand failed."; exit 1; }
        exit 0
    fi
    [ "$n" -lt 120 ] || { echo "stand-in compiler: no progress line came"; exit 1; }
    sleep 1
done
END
chmod +x "$bin"/*

# Waits up to 60 s for COMMAND to succeed.
await() {
    local deadline=$((SECONDS + 60))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}
no_scratch_process() { [ -z "$(scratch_processes)" ]; }
# under_way OUT: deps.sh showed a progress line of SDL's build.
under_way() { grep -q '^deps: SDL: \[' "$1"; }
called() { grep -qx -- "$1" "$calls"; }
work_folders() { compgen -G "$cache/tmp.*"; }
# whole_sdl OUT: the SDL that OUT's last line names is marked complete and
# holds what the install makes last.
whole_sdl() {
    local sdl
    sdl=$(tail -n 1 "$1")
    sdl=${sdl%% *}
    sdl=${sdl#-DCMAKE_PREFIX_PATH=}
    [ -f "$sdl/.complete" ] && [ -f "$sdl/lib/libSDL3.a" ]
}
# start RUN OUT CALLS [SETTING]: scripts/RUN in the background, in a process
# group of its own as a terminal's command is, with SETTING; its pid in pid.
watchdogs=()
start() {
    local run=$1 out=$2 calls=$3 setting=${4:-}
    set -m
    env ${setting:+"$setting"} PATH="$bin:$PATH" WQX_DEPS_CACHE="$cache" CMAKE_CALLS="$calls" \
        STANDIN_BIN="$bin" DEPS_OUT="$out" bash "$top/scripts/$run" >"$out" 2>&1 &
    pid=$!
    set +m
    # A hang ends here rather than at CTest's time-out.
    (sleep 300 && kill -KILL "$pid") 2>/dev/null &
    watchdogs+=($!)
}

prefix="-DCMAKE_PREFIX_PATH=$cache/sdl3-"
# Case | script run | environment | its stop: the signal, to the script or to
# its group, in SDL's configure, build or install | exit status | the CMake
# calls | a line of the output, then its last line ("*" any text) | whether a
# run goes on beside it
cases=(
    "success|deps.sh|||0|-S --build --install|deps: SDL: \\[*|$prefix* -DWQX_IMGUI_DIR=$cache/src/*|"
    "configure fails|deps.sh|FAIL_CONFIGURE=1||1|-S|CMake Error: the stand-in configure failed|deps: configuring SDL failed|"
    "build fails|deps.sh|FAIL_BUILD=1||1|-S --build|ninja: build stopped: subcommand failed.|deps: building SDL failed|"
    "TERM to deps.sh|deps.sh|BUILD_FOREVER=1|TERM script build|143|-S --build|deps: SDL: \\[*|*|"
    "TERM to build.sh|build.sh|BUILD_FOREVER=1|TERM script build|143|-S --build|deps: SDL: \\[*|*|"
    "TERM to run.sh|run.sh|BUILD_FOREVER=1|TERM script build|143|-S --build|deps: SDL: \\[*|*|"
    "INT to run.sh's group (^C)|run.sh|BUILD_FOREVER=1|INT group build|130|-S --build|deps: SDL: \\[*|*|"
    "HUP to build.sh's group (a closed terminal)|build.sh|BUILD_FOREVER=1|HUP group build|129|-S --build|deps: SDL: \\[*|*|"
    "TERM to deps.sh in the configure|deps.sh|CONFIGURE_FOREVER=1|TERM script configure|143|-S|deps: building SDL *|*|"
    "TERM to deps.sh in the install|deps.sh|INSTALL_FOREVER=1|TERM script install|143|-S --build --install|deps: SDL: \\[*|*|"
    "KILL to deps.sh|deps.sh|BUILD_FOREVER=1|KILL script build|137|-S --build|deps: SDL: \\[*|*|"
    "a run going beside it|deps.sh|||0|-S --build --install|deps: SDL: \\[*|$prefix* -DWQX_IMGUI_DIR=$cache/src/*|yes"
)
failed=0
i=0
for row in "${cases[@]}"; do
    IFS='|' read -r name run setting stop want_rc want_calls want_line want_last beside <<<"$row"
    fail() { echo "FAIL: $name: $*"; failed=1; }
    rm -rf "$cache/tmp."* "$cache/sdl3-"*
    i=$((i + 1))
    out=$work/out$i calls=$work/calls$i
    : >"$calls"
    if [ -n "$beside" ]; then
        start deps.sh "$out-beside" "$calls-beside" BUILD_FOREVER=1
        beside_pid=$pid
        await under_way "$out-beside" || fail "the run beside it did not get under way: $(cat "$out-beside")"
        beside_work=$(work_folders) || fail "the run beside it made no work folder"
    fi
    start "$run" "$out" "$calls" "$setting"
    signal='' target='' step=''
    if [ -n "$stop" ]; then
        read -r signal target step <<<"$stop"
        case $step in
        configure) await called -S ;;
        build) await under_way "$out" ;;
        install) await called --install ;;
        esac || fail "the $step did not get under way: $(cat "$out")"
        if [ "$target" = group ]; then kill -s "$signal" -- "-$pid"; else kill -s "$signal" "$pid"; fi
    fi
    # (Not the shell's note of how the run ended.)
    wait "$pid" 2>/dev/null
    rc=$?
    if [ -n "$beside" ]; then
        for dir in $beside_work; do
            [ -d "$dir" ] || fail "the work folder $dir of the run beside it was removed"
        done
        kill -TERM "$beside_pid"
        wait "$beside_pid"
    fi
    await no_scratch_process ||
        fail "left running: $(for p in $(scratch_processes); do tr '\0' ' ' <"/proc/$p/cmdline"; echo; done)"
    cp "$out" "$out-at-end"
    sleep 7
    cmp -s "$out" "$out-at-end" || fail "lines came after the end: $(diff "$out-at-end" "$out" | grep '^>')"
    # What a broken script left is not the next case's.
    for p in $(scratch_processes); do kill -KILL "$p" 2>/dev/null; done
    [ "$rc" = "$want_rc" ] || fail "exited $rc, not $want_rc: $(cat "$out-at-end")"
    got_calls=$(paste -sd ' ' "$calls")
    [ "$got_calls" = "$want_calls" ] || fail "CMake called as '$got_calls', not '$want_calls'"
    found=0
    while IFS= read -r line; do
        # shellcheck disable=SC2053
        [[ $line == $want_line ]] && found=1
    done <"$out-at-end"
    [ "$found" = 1 ] || fail "no line '$want_line' in: $(cat "$out-at-end")"
    last=$(tail -n 1 "$out-at-end")
    # shellcheck disable=SC2053
    [[ $last == $want_last ]] || fail "the last line is '$last', not '$want_last'"
    if [ "$want_rc" = 0 ] && ! whole_sdl "$out-at-end"; then fail "SDL's prefix is not whole and marked complete"; fi
    # A KILL cannot be trapped: its work folder is the next run's to remove.
    if [ "$signal" != KILL ] && work_folders >/dev/null; then
        fail "work folders left in the cache: $(work_folders)"
    fi
    start deps.sh "$out-next" "$calls-next"
    wait "$pid" || fail "the next run failed: $(cat "$out-next")"
    ! work_folders >/dev/null || fail "work folders left in the cache after the next run: $(work_folders)"
    whole_sdl "$out-next" || fail "no whole SDL marked complete after the next run: $(cat "$out-next")"
    kill "${watchdogs[@]}" 2>/dev/null
    watchdogs=()
done
exit "$failed"
