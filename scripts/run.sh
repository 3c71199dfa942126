#!/usr/bin/env bash
# Sets up a Debian machine, builds Stravio and starts the editor (with any arguments given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [[ -x "$root/build/bin/HWT2" ]]; then
    exec "$root/build/bin/HWT2" "$@"
fi
echo "Stravio is built in $root/build/bin; the editor HWT2 is not part of this version yet."
