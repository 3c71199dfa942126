#!/usr/bin/env bash
# Sets up a Debian machine, builds Stravio and starts the editor (with any arguments given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [[ ! -x "$root/build/bin/HWT2" ]]; then
    echo "run.sh: the editor was not built in $root/build/bin (see the build's output above)" >&2
    exit 1
fi
exec "$root/build/bin/HWT2" "$@"
