#!/bin/sh
# The whole self-test as a plain user with the stand-in tar: only then do
# read-only folders hold, so the checks that need one run too. Run as root,
# it drops to the nobody user in a folder of that user's own.
# Usage: run_unprivileged.sh LAUNCHER BUILD_DIR
set -u
exe=$1
build=$2

as_user() {
    if [ "$(id -u)" = 0 ]; then
        # Through env, so the program is looked up as that user.
        setpriv --reuid=65534 --regid=65534 --clear-groups env "$@"
    else
        env "$@"
    fi
}

# The copy must be reachable by that user and on a file system that lets it
# run; the build tree comes first (its run is kept there to be looked at), as
# /tmp may forbid running programs.
run_dir=
for base in "$build" "${TMPDIR:-/tmp}" /var/tmp /dev/shm; do
    [ -d "$base" ] || continue
    if [ "$base" = "$build" ]; then
        dir=$build/self-test-unprivileged
        rm -rf "$dir" && mkdir "$dir" || continue
    else
        dir=$(mktemp -d "$base/self-test-unprivileged.XXXXXX" 2>/dev/null) || continue
    fi
    chmod 755 "$dir"
    [ "$(id -u)" = 0 ] && chown 65534:65534 "$dir"
    if cp "$exe" "$dir/wqx-launcher" && as_user "$dir/wqx-launcher" --help >/dev/null 2>&1; then
        run_dir=$dir
        break
    fi
    rm -rf "$dir"
done
if [ -z "$run_dir" ]; then
    echo "run_unprivileged.sh: no folder where the nobody user can run a copy of $exe" >&2
    exit 1
fi

as_user HOME="$run_dir" WQX_SELFTEST_TAR= "$run_dir/wqx-launcher" --self-test "$run_dir/run"
status=$?
[ "$run_dir" = "$build/self-test-unprivileged" ] || rm -rf "$run_dir"
exit $status
