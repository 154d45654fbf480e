#!/usr/bin/env bash
# Builds the launcher and runs every test; no display is needed.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/build.sh"
export SDL_VIDEO_DRIVER=${SDL_VIDEO_DRIVER:-offscreen}
cd "$top/build" && ctest --output-on-failure --parallel "$(nproc)"
# The self-test's summary, also when it passed.
grep -h '^self-test: [0-9]* of [0-9]* checks passed' Testing/Temporary/LastTest.log || true
