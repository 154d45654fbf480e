#!/usr/bin/env bash
# Builds the launcher and runs every test; no display is needed.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/build.sh"
export SDL_VIDEO_DRIVER=${SDL_VIDEO_DRIVER:-offscreen}
# The tests' temporary folders go in one of the run's own, under the TMPDIR
# given, with a long name: a test that holds only for a short TMPDIR fails
# here rather than on a machine whose TMPDIR is long. Open to every user as
# /tmp is, for the tests' unprivileged children; removed after.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/wqx-launcher-tests-in-a-temporary-folder-whose-long-name-no-test-may-depend-on.XXXXXX")
trap 'chmod -R u+w "$tmp" 2>/dev/null; rm -rf "$tmp"' EXIT
chmod 1777 "$tmp"
export TMPDIR=$tmp
status=0
(cd "$top/build" && ctest --output-on-failure --parallel "$(nproc)") || status=$?
cd "$top/build"
# The self-test's summary, also when it passed.
grep -h '^self-test: [0-9]* of [0-9]* checks passed' Testing/Temporary/LastTest.log || true
exit "$status"
