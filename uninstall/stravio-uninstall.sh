#!/bin/sh
# Removes what the installation of Stravio put in place, as listed in the manifest beside this script, and
# Stravio's entry in the list of installed software. The users' own settings and sites stay.
set -u
here=$(cd "$(dirname "$0")" && pwd -P) # <prefix>/share/stravio
prefix=$(cd "$here/../.." && pwd -P)
manifest="$here/install-manifest.txt"
if [ ! -f "$manifest" ]; then
    echo "stravio-uninstall: $manifest is missing; nothing removed" >&2
    exit 1
fi

status=0
if [ -x "$prefix/bin/stravio-reg" ]; then
    "$prefix/bin/stravio-reg" delete 'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Stravio' ||
        status=1
fi

# Files first, then the directories below this one that held them and are empty now. Directories elsewhere
# (bin, share) may have been there before the installation and stay.
while IFS= read -r file; do
    case $file in
    "$manifest") continue ;;
    "$prefix"/*) ;;
    *) echo "stravio-uninstall: skipping $file, outside $prefix" >&2; continue ;;
    esac
    if [ -f "$file" ] || [ -L "$file" ]; then
        rm -f -- "$file" || status=1
    fi
done <"$manifest"
while IFS= read -r file; do
    dir=$(dirname -- "$file")
    while [ "${dir#"$here"/}" != "$dir" ]; do
        rmdir -- "$dir" 2>/dev/null || break
        dir=$(dirname -- "$dir")
    done
done <"$manifest"
rmdir -- "$prefix/share/doc/stravio" 2>/dev/null
rmdir -- "$prefix/libexec/stravio" 2>/dev/null
rm -f -- "$manifest" "$here/stravio-uninstall"
rmdir -- "$here" 2>/dev/null
exit $status
