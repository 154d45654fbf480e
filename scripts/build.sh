#!/usr/bin/env bash
# Builds the launcher and its tests into build/, installing what is missing.
# Arguments go to CMake (-DWQX_DISC_SHA1=... and so on); build/ keeps them.
# Leading "--target NAME" pairs build only those targets (and what they link).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
targets=()
while [ "${1:-}" = --target ] && [ $# -ge 2 ]; do
    targets+=(--target "$2")
    shift 2
done
# deps.sh prints the CMake arguments on its last line. It runs as this
# script's own child (a lone command in $(...) is not forked again), told to
# stop when this script ends before it: a stop of the build stops SDL's.
deps=$(setpriv --pdeathsig TERM "$top/scripts/deps.sh")
deps=${deps##*$'\n'}
gen=()
if [ ! -f "$top/build/CMakeCache.txt" ] && command -v ninja >/dev/null; then gen=(-G Ninja); fi
# SDL's folder is looked up afresh: a changed patch gives it a new prefix,
# which a cached SDL3_DIR would hide.
# shellcheck disable=SC2086
cmake -S "$top" -B "$top/build" "${gen[@]}" -U SDL3_DIR $deps "$@" >/dev/null
cmake --build "$top/build" "${targets[@]}" --parallel "$(nproc)"
