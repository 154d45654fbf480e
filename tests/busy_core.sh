#!/usr/bin/env bash
# Runs a command held to one core that two busy loops share with it, as on a
# machine whose other work takes most of its time: a check that holds only
# while the command runs fast fails here.
# Usage: busy_core.sh COMMAND [ARG...]
set -u
# The first core this process may run on.
core=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')
loops=()
for _ in 1 2; do
    taskset -c "$core" sh -c 'while :; do :; done' &
    loops+=($!)
done
trap 'kill "${loops[@]}" 2>/dev/null' EXIT
taskset -c "$core" "$@"
