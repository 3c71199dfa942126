#!/usr/bin/env bash
# Makes the Debian package stravio_<version>_<arch>.deb (and stravio-dbgsym_<version>_<arch>.deb with the
# programs' debug symbols) from a build: scripts/package.sh [BUILD_DIR [OUT_DIR]]. The build directory (default
# build, configured and built when missing) is installed into a staging tree with prefix /usr; the programs are
# stripped with their symbols split off by build id, and the package's dependencies come from the libraries
# the programs link (dpkg-shlibdeps) and the Qt plugins and tools that the editor loads at run time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
out=$(realpath -m "${2:-$root/build-package}")

if [[ ! -f $build/CMakeCache.txt ]]; then
    "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
else
    cmake --build "$build" -j "${STRAVIO_JOBS:-$(nproc)}"
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stravio
dbg=$work/stravio-dbgsym
STRAVIO_PACKAGING=1 DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
# The copyright file names the licence; a second copy is not wanted.
rm -f "$stage/usr/share/doc/stravio/LICENSE"
install -m 644 "$root/dist/debian/copyright" "$stage/usr/share/doc/stravio/copyright"
date=$(date -R -u -d "@${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}")
printf 'stravio (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- The Stravio developers <stravio@example.org>  %s\n' \
    "$version" "$version" "$date" | gzip -9n >"$stage/usr/share/doc/stravio/changelog.gz"

# Strip the programs; their symbols go to /usr/lib/debug/.build-id, where debuggers look them up.
programs=("$stage"/usr/bin/* "$stage"/usr/libexec/stravio/*)
for program in "${programs[@]}"; do
    file -b "$program" | grep -q '^ELF' || continue
    id=$(readelf -n "$program" | sed -n 's/^ *Build ID: *//p')
    debug=$dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    mkdir -p "$(dirname "$debug")"
    objcopy --only-keep-debug --compress-debug-sections "$program" "$debug"
    chmod 644 "$debug"
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$program"
    objcopy --add-gnu-debuglink="$debug" "$program"
done

# Dependencies: the linked libraries, and what is loaded without linking (the X11 platform plugin, the SVG
# image plugin for the toolbar's icons, xdg-open for opening documents and addresses).
mkdir -p "$work/shlibs/debian"
printf 'Source: stravio\n\nPackage: stravio\nArchitecture: any\n' >"$work/shlibs/debian/control"
shlibs=$(cd "$work/shlibs" && dpkg-shlibdeps -O "${programs[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
depends="$shlibs, qt6-qpa-plugins, libqt6svg6, xdg-utils"

make_package() { # STAGE NAME DEPENDS DESCRIPTION...
    local tree=$1 name=$2 deps=$3
    shift 3
    mkdir -p "$tree/DEBIAN"
    local size
    size=$(du -k -s --exclude=DEBIAN "$tree" | cut -f1)
    if [[ $name == stravio ]]; then
        sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$deps/" \
            "$root/dist/debian/control.in" >"$tree/DEBIAN/control"
        for script in postinst prerm postrm; do
            sed "s/@VERSION@/$version/" "$root/dist/debian/$script" >"$tree/DEBIAN/$script"
            chmod 755 "$tree/DEBIAN/$script"
        done
        (cd "$tree" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$tree/DEBIAN/md5sums"
    else
        printf '%s\n' "Package: $name" "Version: $version" "Architecture: $arch" \
            "Maintainer: The Stravio developers <stravio@example.org>" "Installed-Size: $size" "Depends: $deps" \
            "Section: debug" "Priority: optional" "Source: stravio" "Package-Type: ddeb" "Auto-Built-Package: debug-symbols" \
            "Build-Ids: $*" "Description: debug symbols for stravio" >"$tree/DEBIAN/control"
    fi
    find "$tree" -type d -exec chmod 755 {} +
    mkdir -p "$out"
    dpkg-deb --root-owner-group -Zxz --build "$tree" "$out/${name}_${version}_${arch}.deb" >/dev/null
    echo "$out/${name}_${version}_${arch}.deb"
}

make_package "$stage" stravio "$depends"
# As Debian's debug packages do, the documentation is the main package's.
mkdir -p "$dbg/usr/share/doc"
ln -s stravio "$dbg/usr/share/doc/stravio-dbgsym"
ids=$(cd "$dbg/usr/lib/debug/.build-id" && ls -d */* | sed 's|/||;s|\.debug$||' | tr '\n' ' ')
make_package "$dbg" stravio-dbgsym "stravio (= $version)" $ids
