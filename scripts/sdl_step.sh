#!/usr/bin/env bash
# One step of SDL's first build (configure, build or install), which deps.sh
# runs in a session of its own, told to stop (a TERM) when deps.sh ends, so
# that a KILL of deps.sh does not leave the build running. Runs COMMAND with
# its output added to LOG and shows LOG's last line every few seconds; when it
# ends or is stopped, so does everything else in the session (cmake killed
# alone leaves its build tool running), and only then this script.
# Usage: sdl_step.sh PARENT LOG COMMAND..., PARENT being deps.sh's pid.
set -uo pipefail
parent=$1 log=$2
shift 2

say() { echo "deps: $*" >&2; }

# The live processes of this session but this one, in "left" (ninja's
# compilers are in groups of their own: the session is the whole step).
others() {
    local p stat f
    left=()
    for p in /proc/[0-9]*; do
        { read -r stat <"$p/stat"; } 2>/dev/null || continue
        read -ra f <<<"${stat##*) }"
        # Fields from the state on: state, parent, group, session.
        [ "${f[3]}" = "$$" ] && [ "${p#/proc/}" != "$$" ] && [ "${f[0]}" != Z ] && left+=("${p#/proc/}")
    done
}
# end STATUS: stops the rest of the session and waits for it to be gone.
end() {
    trap '' TERM
    kill -TERM 0 2>/dev/null
    local left tries=0
    while others && [ ${#left[@]} -gt 0 ]; do
        tries=$((tries + 1))
        # What a TERM did not end in 10 s is killed.
        [ "$tries" -lt 100 ] || kill -KILL "${left[@]}" 2>/dev/null
        sleep 0.1
    done
    exit "$1"
}
trap 'end 143' TERM
# The TERM on deps.sh's end was asked for before this started: a deps.sh that
# ended before that would never send it.
[ "$PPID" = "$parent" ] || end 143

# A build that writes its output to a log still shows that it goes on.
progress() {
    local line
    while sleep 3; do
        line=$(tail -n 1 "$log" 2>/dev/null) || line=
        say "SDL: ${line:0:72}"
    done
}
progress </dev/null >/dev/null &
"$@" </dev/null >>"$log" 2>&1 &
status=0
wait $! || status=$?
end "$status"
