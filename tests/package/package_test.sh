#!/usr/bin/env bash
# The Debian package as a user meets it: built from this build, checked by lintian, its desktop entry,
# AppStream data and manual pages validated, then installed with apt into a throw-away Debian root made by
# mmdebstrap from this machine's package source. There, as a normal user, stravio --version, stravio convert
# and the editor under Xvfb run; zquninst Stravio (the package's Uninstall entry) removes the package, and no
# file of it is left; purging removes the machine-wide store too.
# Arguments: the source directory and the build directory.
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d /tmp/stravio-package.XXXXXX)
root=$work/root
cleanup() {
    # mmdebstrap unmounts what it mounted; anything left is not ours to remove.
    if ! grep -q " $root/" /proc/mounts; then rm -rf "$work"; fi
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

STRAVIO_JOBS=${STRAVIO_JOBS:-4} "$source_dir/scripts/package.sh" "$build_dir" "$work/out" >"$work/package.log" 2>&1 ||
    { cat "$work/package.log"; fail "package.sh"; }
deb=$(ls "$work"/out/stravio_*_*.deb)
echo "built $(basename "$deb")"

# --- The package's files, checked as the desktop and Debian's tools check them -------------------------------
dpkg-deb -x "$deb" "$work/content"
lintian --fail-on error "$deb" "$work"/out/stravio-dbgsym_*.deb || fail "lintian reports errors"
desktop-file-validate "$work/content/usr/share/applications/stravio.desktop" || fail "desktop-file-validate"
grep -qx 'Exec="/usr/bin/HWT2" %f' "$work/content/usr/share/applications/stravio.desktop" ||
    fail "the desktop entry does not start the editor by its full path"
appstreamcli validate --no-net "$work"/content/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli validate"
for page in HWT2 stravio zquninst stravio-reg; do
    file=$work/content/usr/share/man/man1/$page.1.gz
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man -l $page: $warnings"
    LC_ALL=C.UTF-8 man -l "$file" >"$work/page.txt"
    grep -q "^NAME" "$work/page.txt" || fail "man -l $page shows no page"
done
for program in bin/HWT2 bin/stravio bin/zquninst bin/stravio-reg libexec/stravio/stravio-check; do
    file "$work/content/usr/$program" | grep -q 'stripped' || fail "$program is not stripped"
    file "$work/content/usr/$program" | grep -q 'not stripped' && fail "$program is not stripped"
done
dpkg-deb -c "$work"/out/stravio-dbgsym_*.deb >"$work/dbgsym.list"
grep -q '/usr/lib/debug/.build-id/.*\.debug$' "$work/dbgsym.list" || fail "no split debug symbols"
[[ -f $work/content/usr/share/doc/stravio/copyright ]] || fail "no copyright file"
echo "lintian, desktop-file-validate, appstreamcli and man accept the package"

# --- Installed with apt into a throw-away root ---------------------------------------------------------------
if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: making a Debian root needs root rights here"
    exit 77
fi
cp "$deb" "$work/stravio.deb"
cat >"$work/inside.sh" <<'INSIDE'
#!/bin/sh
# Runs inside the fresh root, as root; the user's steps run as the user "tester".
set -eu
fail() { echo "FAIL (in the root): $*" >&2; exit 1; }
export DEBIAN_FRONTEND=noninteractive
# The dependencies first, so that what the package itself adds and leaves is seen alone.
apt-get satisfy -y -q "$(dpkg-deb -f /tmp/stravio.deb Depends)" >/tmp/apt-deps.log 2>&1 || { cat /tmp/apt-deps.log; fail "apt satisfy"; }
find / -xdev -type f -not -path '/proc/*' -not -path '/tmp/*' | sort >/tmp/files-before
apt-get install -y -q /tmp/stravio.deb >/tmp/apt-install.log 2>&1 || { cat /tmp/apt-install.log; fail "apt install"; }
useradd -m tester
su tester -s /bin/sh -c '
    set -eu
    cd "$HOME"
    stravio --version | grep -q "^stravio "
    printf "<h1>Links</h1><dl><dt><a href=\"https://example.org/\">Example</a></dl>" >in.html
    stravio convert in.html out.html
    grep -q "https://example.org/" out.html
    # The check runs as the installed helper program.
    printf "<h1>Links</h1><dl><dt><a href=\"out.html\">Out</a></dl>" >local.html
    stravio check local.html --deploy "$HOME" | grep -q "^fine"
    export XDG_RUNTIME_DIR=$HOME/runtime && mkdir -m 700 "$XDG_RUNTIME_DIR"
    xvfb-run -a -s "-screen 0 1024x768x24" sh -c "HWT2 \"\$HOME/out.html\" >editor.log 2>&1 & pid=\$!; sleep 12; kill -0 \$pid && kill \$pid"
    # The installed editor keeps its default deployment directory under the user'"'"'s own data directory.
    test -d "$HOME/.local/share/stravio/Deployment"
' || { cat /home/tester/editor.log 2>/dev/null; fail "the programs as the user tester"; }
echo "installed: stravio --version, convert, check and the editor under Xvfb ran as a user"
stravio-reg query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Stravio' UninstallString | grep -q 'apt-get remove stravio' ||
    fail "no Uninstall entry"
dpkg -L stravio | sort >/tmp/package-files
# zquninst runs the package's Uninstall entry: the package manager's removal (its question answered yes).
yes | zquninst Stravio >/tmp/remove.log 2>&1 || { cat /tmp/remove.log; fail "zquninst Stravio"; }
dpkg -s stravio 2>/dev/null | grep -q '^Status: install ok installed' && fail "still installed after zquninst"
while read -r file; do
    if [ -f "$file" ] || [ -L "$file" ]; then fail "left behind: $file"; fi
done </tmp/package-files
apt-get purge -y -q stravio >/dev/null 2>&1
[ ! -e /var/lib/stravio ] || fail "/var/lib/stravio is left after purge"
userdel -r tester 2>/dev/null || true
find / -xdev -type f -not -path '/proc/*' -not -path '/tmp/*' | sort >/tmp/files-after
# Besides the package manager's own records and logs, nothing is new.
comm -13 /tmp/files-before /tmp/files-after | grep -v -E '^/var/(lib/(dpkg|apt)|cache|log)/|^/etc/(passwd|group|shadow|gshadow|subuid|subgid)-?$|^/root/' >/tmp/new-files || true
if [ -s /tmp/new-files ]; then cat /tmp/new-files; fail "files left after removal"; fi
echo "removed: no file of the package is left"
INSIDE
# The machine's own package cache stands in for downloads where it holds the same versions.
sources=/etc/apt/sources.list.d/debian.sources
[[ -f $sources ]] || sources=/etc/apt/sources.list
mmdebstrap --variant=apt --include=xvfb,xauth,passwd --skip=download/empty,cleanup/apt/cache \
    --setup-hook='mkdir -p "$1/var/cache/apt/archives"; cp -al /var/cache/apt/archives/*.deb "$1/var/cache/apt/archives/" 2>/dev/null || true' \
    --customize-hook="copy-in $work/stravio.deb $work/inside.sh /tmp" \
    --customize-hook='chroot "$1" sh /tmp/inside.sh' \
    bookworm "$root" "$sources" >"$work/mmdebstrap.log" 2>&1 || {
    tail -40 "$work/mmdebstrap.log"
    fail "the package in a fresh Debian root"
}
grep -E '^(installed|removed):' "$work/mmdebstrap.log"
