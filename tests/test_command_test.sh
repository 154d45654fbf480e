#!/usr/bin/env bash
# The test command, scripts/test.sh, copied beside a stand-in build.sh and run
# with a stand-in ctest first on PATH, for a table of TMPDIRs given (or none)
# and ctest's exit statuses: the command exits with ctest's status; ctest runs
# as many tests at once as the machine has processors (nproc) and shows a
# failing test's output; ctest sees TMPDIR exported as a folder of the run's
# own with a long name, open to every user (1777), under the TMPDIR given (else
# /tmp); after the run nothing of that folder is left, though ctest left a
# read-only folder in it. As root the command runs as the nobody user, for
# whom a read-only folder holds.
# Usage: test_command_test.sh TEST_SCRIPT
# Exits 77 (skipped) when run as root and the nobody user cannot reach its folder.
set -u
script=$1
work=$(mktemp -d)
seen_folders=()
cleanup() {
    local f
    for f in "$work" "${seen_folders[@]}"; do
        [ -e "$f" ] || continue
        chmod -R u+w "$f"
        rm -rf "$f"
    done
}
trap cleanup EXIT
top=$work/tree
mkdir -p "$top/scripts" "$work/bin" "$work/tmp"
cp "$script" "$top/scripts/test.sh"
cat >"$top/scripts/build.sh" <<'END'
#!/bin/sh
mkdir -p "$(dirname "$0")/../build"
END
# What it sees of TMPDIR: the value exported, its mode and how many entries
# it held; then a read-only folder left in it, and the self-test's summary.
# What it was asked: the two variables ctest reads in place of options, then
# its arguments, a line each.
cat >"$work/bin/ctest" <<'END'
#!/bin/sh
{ printf '%s\n' "${CTEST_PARALLEL_LEVEL-}" "${CTEST_OUTPUT_ON_FAILURE-}"; printf '%s\n' "$@"; } >"$CTEST_ASKED"
if [ -d "${TMPDIR:-}" ]; then
    printf '%s\n%s\n%s\n' "$TMPDIR" "$(stat -c %a "$TMPDIR")" "$(ls -A "$TMPDIR" | wc -l)" >"$CTEST_SEEN"
    mkdir -p "$TMPDIR/left/inner" && touch "$TMPDIR/left/inner/file" && chmod a-w "$TMPDIR/left/inner" "$TMPDIR/left"
else
    printf '%s\n' "${TMPDIR-(not exported)}" >"$CTEST_SEEN"
fi
mkdir -p Testing/Temporary
echo "self-test: 7 of 7 checks passed" >Testing/Temporary/LastTest.log
exit "$CTEST_STATUS"
END
chmod +x "$top/scripts/build.sh" "$work/bin/ctest"

as_user() {
    if [ "$(id -u)" = 0 ]; then
        setpriv --reuid=65534 --regid=65534 --clear-groups env "$@"
    else
        env "$@"
    fi
}
if [ "$(id -u)" = 0 ]; then
    chown -R 65534:65534 "$work"
    if ! as_user test -w "$work/tmp"; then
        echo "skipped: the nobody user cannot reach $work"
        exit 77
    fi
fi

# ctest's effective parallel count: the last -j/--parallel given, else
# CTEST_PARALLEL_LEVEL; empty when neither holds a number (ctest then runs one
# test at a time). Whether it shows a failing test's output likewise.
parallel_count() {
    local count=$1 i
    shift 2
    for ((i = 1; i <= $#; i++)); do
        case ${!i} in
        -j | --parallel) ((i++)); count=${!i-} ;;
        -j*) count=${!i#-j} ;;
        esac
    done
    [[ $count =~ ^[0-9]+$ ]] && echo "$count"
}
output_on_failure() {
    local env=$2
    shift 2
    case " $* " in *" --output-on-failure "*) return 0 ;; esac
    [ -n "$env" ] && ! [[ ${env^^} =~ ^(0|OFF|NO|N|FALSE|IGNORE|NOTFOUND|.*-NOTFOUND)$ ]]
}
processors=$(nproc)
# The run folder's name is at least this long.
min_name=64

# TMPDIR given ("-" for none) | ctest's exit status
cases=(
    "$work/tmp|0"
    "$work/tmp|3"
    "-|3"
)
failed=0
fail() { echo "FAIL: TMPDIR $given, ctest exiting $status: $*"; failed=1; }
for row in "${cases[@]}"; do
    IFS='|' read -r given status <<<"$row"
    rm -f "$work/seen" "$work/asked"
    # The caller's own ctest settings stay out: the command gives them.
    setting=(-u CTEST_PARALLEL_LEVEL -u CTEST_OUTPUT_ON_FAILURE)
    if [ "$given" = - ]; then setting+=(-u TMPDIR); base=/tmp; else setting+=("TMPDIR=$given"); base=$given; fi
    as_user "${setting[@]}" PATH="$work/bin:$PATH" CTEST_SEEN="$work/seen" CTEST_ASKED="$work/asked" \
        CTEST_STATUS="$status" bash "$top/scripts/test.sh" >"$work/out" 2>&1
    rc=$?
    [ "$rc" = "$status" ] || fail "the test command exited $rc: $(cat "$work/out")"
    grep -qx 'self-test: 7 of 7 checks passed' "$work/out" || fail "no self-test summary in: $(cat "$work/out")"
    if [ ! -f "$work/seen" ]; then
        fail "ctest did not run: $(cat "$work/out")"
        continue
    fi
    mapfile -t asked <"$work/asked"
    count=$(parallel_count "${asked[@]}")
    [ "$count" = "$processors" ] || fail "ctest's parallel count is ${count:-none (one test at a time)}, not nproc's $processors: ctest ${asked[*]:2}"
    output_on_failure "${asked[@]}" || fail "ctest was not asked for a failing test's output (--output-on-failure): ctest ${asked[*]:2}"
    mapfile -t seen <"$work/seen"
    folder=${seen[0]}
    if [ "${#seen[@]}" != 3 ]; then
        fail "ctest saw TMPDIR $folder, no folder"
        continue
    fi
    seen_folders+=("$folder")
    [ "$(dirname "$folder")" = "$base" ] || fail "ctest saw TMPDIR $folder, not a folder in $base"
    name=$(basename "$folder")
    [ "${#name}" -ge "$min_name" ] || fail "ctest saw TMPDIR $folder, whose name $name is ${#name} characters, under $min_name"
    [ "${seen[1]}" = 1777 ] || fail "ctest saw TMPDIR $folder with mode ${seen[1]}, not 1777"
    [ "${seen[2]}" = 0 ] || fail "ctest saw TMPDIR $folder holding ${seen[2]} entries, not a folder of its own"
    [ ! -e "$folder" ] || fail "$folder was left: $(find "$folder" | head -n 5)"
    if [ "$given" != - ] && [ -n "$(ls -A "$given")" ]; then fail "$given holds $(ls -A "$given")"; fi
done
exit "$failed"
