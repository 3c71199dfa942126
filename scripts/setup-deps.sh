#!/usr/bin/env bash
# Installs the Debian packages that Stravio builds and tests with, when any is missing.
set -euo pipefail

PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libgl-dev libqt6svg6
    libsqlite3-dev nlohmann-json3-dev libicu-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool scrot x11-utils openbox chromium nodejs
    buku
    python3-jsonschema
    dpkg-dev file binutils lintian desktop-file-utils appstream man-db mmdebstrap
    clang libclang-rt-14-dev clang-format libgumbo-dev
    python3-html5lib postgresql-doc-15 git-doc
)

missing=()
for package in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

# The machine's Node.js may bring its own npm (and then conflicts with Debian's npm package).
if ! command -v npm > /dev/null 2>&1; then
    missing+=(npm)
fi

if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    SUDO=""
    if [[ $(id -u) -ne 0 ]]; then
        SUDO="sudo"
    fi
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi

# The browser tests drive Debian's Chromium through the Playwright core library from npm.
root=$(cd "$(dirname "$0")/.." && pwd)
if [[ -f "$root/tests/browser/package.json" && ! -d "$root/tests/browser/node_modules" ]]; then
    (cd "$root/tests/browser" && npm install --no-audit --no-fund)
fi
