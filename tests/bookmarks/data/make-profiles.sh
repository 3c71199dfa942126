#!/bin/bash
# Makes the browser profiles that the import tests read, with the real browsers of Debian (firefox-esr,
# chromium) running headless, and packs what the import reads into profiles.tar.gz beside this script.
#
# Firefox imports profile-seed/bookmarks.html into its places database at its first start (its own HTML
# import, told by two preferences in user.js); Chromium runs profile-seed/bg.js, an extension that
# creates the bookmarks through the browser's bookmark API, which writes the Bookmarks file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home"
export HOME="$home" XDG_CONFIG_HOME="$home/.config"

# Starts a browser, gives it time to write its files, and ends it with SIGTERM (a clean shutdown).
run_for() {
    local seconds=$1
    shift
    "$@" > "$work/browser.log" 2>&1 &
    local pid=$!
    sleep "$seconds"
    kill -TERM "$pid"
    wait "$pid" || true
}

firefox-esr --headless -CreateProfile "Testing $home/.config/mozilla/firefox/testing.profile" > /dev/null 2>&1
profile="$home/.config/mozilla/firefox/testing.profile"
cat > "$profile/user.js" << PREFS
user_pref("browser.places.importBookmarksHTML", true);
user_pref("browser.bookmarks.file", "$here/profile-seed/bookmarks.html");
PREFS
run_for 12 firefox-esr --headless --profile "$profile" about:blank
# The browser's database as it left it, made compact (the same rows, no free pages).
sqlite3 "$profile/places.sqlite" "VACUUM INTO '$work/places.sqlite'"

run_for 15 chromium --headless=new --no-sandbox --disable-gpu --no-first-run \
    --user-data-dir="$home/.config/chromium" \
    --load-extension="$here/profile-seed" --disable-extensions-except="$here/profile-seed" about:blank

out="$work/out"
mkdir -p "$out/.config/mozilla/firefox/testing.profile" "$out/.config/chromium/Default"
# The profile list names the profile by a path relative to the list, as a browser-made profile would.
cat > "$out/.config/mozilla/firefox/profiles.ini" << INI
[Profile0]
Name=Testing
IsRelative=1
Path=testing.profile
Default=1

[General]
StartWithLastProfile=1
Version=2
INI
cp "$work/places.sqlite" "$out/.config/mozilla/firefox/testing.profile/places.sqlite"
cp "$home/.config/chromium/Local State" "$out/.config/chromium/"
cp "$home/.config/chromium/Default/Bookmarks" "$out/.config/chromium/Default/"
tar -C "$out" -czf "$here/profiles.tar.gz" .config
echo "wrote $here/profiles.tar.gz"
