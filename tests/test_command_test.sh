#!/usr/bin/env bash
# The test command, scripts/test.sh, copied beside a stand-in build.sh and run
# with a stand-in ctest first on PATH, for a table of TMPDIRs given (or none)
# and ctest's exit statuses: the command exits with ctest's status; ctest sees
# TMPDIR exported as a folder of the run's own, open to every user (1777),
# under the TMPDIR given (else /tmp); after the run nothing of that folder is
# left, though ctest left a read-only folder in it. As root the command runs
# as the nobody user, for whom a read-only folder holds.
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
cat >"$work/bin/ctest" <<'END'
#!/bin/sh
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
    rm -f "$work/seen"
    if [ "$given" = - ]; then setting=(-u TMPDIR); base=/tmp; else setting=("TMPDIR=$given"); base=$given; fi
    as_user "${setting[@]}" PATH="$work/bin:$PATH" CTEST_SEEN="$work/seen" CTEST_STATUS="$status" \
        bash "$top/scripts/test.sh" >"$work/out" 2>&1
    rc=$?
    [ "$rc" = "$status" ] || fail "the test command exited $rc: $(cat "$work/out")"
    grep -qx 'self-test: 7 of 7 checks passed' "$work/out" || fail "no self-test summary in: $(cat "$work/out")"
    if [ ! -f "$work/seen" ]; then
        fail "ctest did not run: $(cat "$work/out")"
        continue
    fi
    mapfile -t seen <"$work/seen"
    folder=${seen[0]}
    if [ "${#seen[@]}" != 3 ]; then
        fail "ctest saw TMPDIR $folder, no folder"
        continue
    fi
    seen_folders+=("$folder")
    [ "$(dirname "$folder")" = "$base" ] || fail "ctest saw TMPDIR $folder, not a folder in $base"
    [ "${seen[1]}" = 1777 ] || fail "ctest saw TMPDIR $folder with mode ${seen[1]}, not 1777"
    [ "${seen[2]}" = 0 ] || fail "ctest saw TMPDIR $folder holding ${seen[2]} entries, not a folder of its own"
    [ ! -e "$folder" ] || fail "$folder was left: $(find "$folder" | head -n 5)"
    if [ "$given" != - ] && [ -n "$(ls -A "$given")" ]; then fail "$given holds $(ls -A "$given")"; fi
done
exit "$failed"
