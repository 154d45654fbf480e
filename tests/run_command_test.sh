#!/usr/bin/env bash
# The run command on a fresh copy of the tree builds the launcher alone, and
# takes SDL and Dear ImGui from the dependency cache the build came from,
# which must come out unchanged (nothing fetched, SDL not built again).
# Usage: run_command_test.sh SOURCE_DIR WORK_DIR IMGUI_DIR SDL3_DIR
# Exits 77 (skipped) when the build did not come through scripts/deps.sh.
set -euo pipefail
source_dir=$1 work=$2 imgui=$3 sdl=$4
fail() { echo "FAIL: $*"; exit 1; }

cache=$(dirname "$(dirname "$imgui")")
if [ "${imgui%/*/*}/src" != "${imgui%/*}" ] || [ ! -f "$imgui/.complete" ]; then
    echo "skipped: Dear ImGui ($imgui) is not from scripts/deps.sh's cache"
    exit 77
fi
if [[ $sdl != "$cache"/* ]] && ! pkg-config --atleast-version=3.4.0 sdl3 2>/dev/null; then
    echo "skipped: SDL ($sdl) is neither from scripts/deps.sh's cache nor the system's 3.4"
    exit 77
fi

rm -rf "$work"
mkdir -p "$work/tree"
# The tree without its history and build folders (each holds a CMakeCache.txt).
tar -C "$source_dir" --exclude=./.git --exclude-tag-all=CMakeCache.txt -cf - . | tar -C "$work/tree" -xf -
[ -f "$work/tree/scripts/run.sh" ] || fail "no scripts/run.sh in the copy of $source_dir"

listing() { find "$cache" -printf '%y %s %T@ %p\n' | sort; }
before=$(listing)
# Without optimisation or debug information, which change how the targets
# are built but not which.
if ! CMAKE_BUILD_TYPE=None WQX_DEPS_CACHE=$cache "$work/tree/scripts/run.sh" --help >"$work/out" 2>"$work/err"; then
    tail -n 30 "$work/err"
    fail "the run command failed"
fi
# The launcher writes its usage on standard error, after the build's lines.
grep -q '^usage: .*wqx-launcher' "$work/err" || fail "the launcher did not start: $(tail -n 5 "$work/err")"
after=$(listing)
[ "$before" = "$after" ] || fail "the dependency cache changed: $(diff <(echo "$before") <(echo "$after") | head -n 20)"

# Every program the build made, the launcher's debug information aside.
programs=$(cd "$work/tree/build" && find . -name CMakeFiles -prune -o -type f -perm -u+x ! -name '*.debug' -print | sort)
[ "$programs" = ./wqx-launcher ] || fail "the run command built more than the launcher: ${programs//$'\n'/ }"
rm -rf "$work"
echo "the run command built the launcher alone"
