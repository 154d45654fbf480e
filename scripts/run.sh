#!/usr/bin/env bash
# Builds the launcher (installing what is missing) and starts it; arguments go to the launcher.
# Only the launcher is built: the tests wait for the test command.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Told to stop when this script ends before it, as build.sh tells deps.sh.
setpriv --pdeathsig TERM "$top/scripts/build.sh" --target wqx-launcher >&2
exec "$top/build/wqx-launcher" "$@"
