#!/usr/bin/env bash
# One editing session of the real HWT2 under Xvfb: start with an empty store, add a folder and a link by the
# keyboard and the mouse, save, quit, start again (the file comes back), publish; delete a folder and take it
# back with Ctrl+Z, find a link by a word of its notes; the save question when a modified tree is closed or
# replaced, and an empty folder that survives a restart; then open the published site in headless Chromium.
# Arguments: the HWT2 program, the build's bin directory, the directory for artefacts.
set -euo pipefail
program=$1
bindir=$2
artefacts=$3

if [[ -z ${STRAVIO_E2E_DISPLAY:-} ]]; then
    for tool in xvfb-run xdotool scrot chromium; do
        command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
    done
    mkdir -p "$artefacts"
    exec env STRAVIO_E2E_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

work=$(mktemp -d /tmp/stravio-e2e.XXXXXX)
trap 'kill "${pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
# A copy of the program with the files beside it, so that its deployment directory is ours alone.
mkdir -p "$work/prog"
cp "$program" "$work/prog/HWT2"
cp -r "$bindir/hwtimages" "$work/prog/"
mkdir -p "$work/prog/Deployment" # as the build and an installation lay it out
[[ -f $bindir/hwt.html ]] && cp "$bindir/hwt.html" "$work/prog/"
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config STRAVIO_REGISTRY_DIR=$work/registry
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
linkfile=$work/links.htm
deploy=$work/prog/Deployment

fail() {
    echo "FAIL: $*" >&2
    scrot -o "$artefacts/failure.png" || true
    [[ -f $work/hwt2.log ]] && tail -30 "$work/hwt2.log" >&2
    # What the editor wrote, for a look afterwards.
    [[ -d $work/prog/Deployment ]] && cp -r "$work/prog/Deployment" "$artefacts/" 2>/dev/null
    [[ -f $linkfile ]] && cp "$linkfile" "$artefacts/" 2>/dev/null
    exit 1
}

# The id of the first visible window whose name matches $1, looked for up to $2 seconds. A window that goes
# away while xdotool looks at it (the preview browser's start makes and drops some) ends a search with an X
# error, so each search is one try of many. All matches are read (a pipe into head could end the search early
# and fail the pipeline); the first is it.
find_window() {
    local found deadline=$((SECONDS + $2))
    while ((SECONDS < deadline)); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) || found=""
        if [[ -n $found ]]; then
            echo "${found%%$'\n'*}"
            return 0
        fi
        sleep 0.2
    done
    return 1
}

start_editor() {
    "$work/prog/HWT2" "$@" >>"$work/hwt2.log" 2>&1 &
    pid=$!
    # "Stravio " and the document's file name, "*" when it is modified. The window is made anew when the preview
    # browser starts (its surface needs another kind of window), so the one meant is the one still there after
    # the first layout and the browser's start.
    local deadline=$((SECONDS + 30)) seen
    window=""
    while ((SECONDS < deadline)); do
        seen=$(find_window '^Stravio [^ ]*$' 30) || fail "no main window"
        [[ $seen == "$window" ]] && break
        window=$seen
        sleep 1.5
    done
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    sleep 0.5
}

wait_window() { # a title; the window's id
    find_window "$1" 15 || fail "no window '$1'"
}

key() { xdotool key --clearmodifiers "$@"; sleep 0.3; }
click() { xdotool mousemove --sync "$1" "$2" click 1; sleep 0.3; }

quit_editor() {
    click 20 8 # the File menu (a virtual display has no Alt mapping that every layout agrees on)
    key x      # E&xit
    wait_window '^Confirmation$' >/dev/null
    key Return
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then fail "the editor did not end"; fi
    wait "$pid" || fail "the editor ended with status $?"
}

# --- First session: build, save, quit ----------------------------------------------------------------------
start_editor
key F7 # New Folder, selected
key F6 # a new link in it
# The link editor's URL and title fields, right of the 200-pixel tree, below the menu and toolbar.
click 600 90
xdotool type --delay 20 "http://example.org/"
click 600 142
key ctrl+a
xdotool type --delay 20 "Example Site"
sleep 0.5
key F2 # no save name yet: Save As
dialog=$(wait_window '^Save As$')
sleep 0.5
xdotool type --delay 10 "$linkfile"
key Return
for _ in $(seq 50); do [[ -f $linkfile ]] && break; sleep 0.2; done
[[ -f $linkfile ]] || fail "Save As wrote no file"
scrot -o "$artefacts/first-session.png"
quit_editor
grep -q "Example Site" "$linkfile" || fail "the link's title is not in the link file"
grep -q "http://example.org/" "$linkfile" || fail "the link's address is not in the link file"
grep -q "New Folder" "$linkfile" || fail "the folder is not in the link file"

# --- Second session: the file comes back; publish ----------------------------------------------------------
start_editor
scrot -o "$artefacts/main-window.png"
click 349 39 # the toolbar's Publish button
for _ in $(seq 50); do [[ -f $deploy/index.html ]] && break; sleep 0.2; done
[[ -f $deploy/index.html ]] || fail "Publish wrote no main page"
grep -q "Example Site" "$deploy/home.html" || fail "the reopened tree did not reach the published home page"
quit_editor

# --- Undo and find: delete a folder, Ctrl+Z brings it back; a word of a link's notes finds the link --------
# Each step is checked in what Save (F2) writes into the opened file.
saved_holds() { # a pattern that the saved file must hold (yes) or lack (no) once F2 has written it
    for _ in $(seq 50); do
        if grep -q "$2" "$undofile"; then [[ $1 == yes ]] && return 0; else [[ $1 == no ]] && return 0; fi
        sleep 0.2
    done
    fail "after saving, the link file should ${1/no/not } hold '$2'"
}

undo_and_find_session() {
    undofile=$work/undo.htm
    printf '%s\r\n' '<h1>Bookmarks</h1>' '<dl>' '<h2>Archive</h2>' '<dl>' \
        '<dt><a href="http://old.example/">Old News</a><p>remember this bookmark</p>' '</dt>' '</dl>' '<p></p>' \
        '<dt><a href="http://kept.example/">Kept Link</a><p></p>' '</dt>' '</dl>' '<p></p>' >"$undofile"
    start_editor "$undofile"
    key ctrl+f
    key Escape # leaves the find field for the tree, where the root is selected
    key Right  # the root opens
    key Down   # the folder Archive
    key Delete
    key F2
    saved_holds no "Archive"
    key ctrl+z
    key F2
    saved_holds yes "Old News"
    key ctrl+f
    xdotool type --delay 20 "remember"
    sleep 0.5
    scrot -o "$artefacts/find-by-notes.png"
    key Return # the first hit: the link whose notes hold the word
    key Escape # the whole tree again, the hit still selected
    key Delete
    key F2
    saved_holds no "Old News"
    saved_holds yes "Archive"
    saved_holds yes "Kept Link"
    quit_editor
}
undo_and_find_session

# --- Nothing is lost: the save question, and an empty folder across a restart ------------------------------
window_title() { xdotool getwindowname "$window"; }

editor_running() { kill -0 "$pid" 2>/dev/null; }

wait_editor_end() {
    for _ in $(seq 50); do
        editor_running || break
        sleep 0.2
    done
    if editor_running; then fail "the editor did not end"; fi
    wait "$pid" || fail "the editor ended with status $?"
}

# The save question, asked in a box of its own.
wait_save_question() {
    local box
    box=$(wait_window '^Stravio$')
    sleep 0.5
    echo "$box"
}

modify_close_cancel() {
    start_editor "$linkfile"
    [[ $(window_title) == "Stravio links.htm" ]] || fail "the title is '$(window_title)', not the file's name"
    key F7 # a new, empty folder: the document is modified
    [[ $(window_title) == "Stravio links.htm*" ]] || fail "no modified mark in the title '$(window_title)'"
    # A virtual display has no window manager to draw a title bar: the window and its title are kept.
    scrot -o -u "$artefacts/title-bar-modified.png" || true
    window_title >"$artefacts/title-bar-modified.txt"
    click 20 8 # File, E&xit: a modified document asks its own question
    key x
    wait_save_question >/dev/null
    scrot -o "$artefacts/save-question.png"
    key Escape # Cancel
    sleep 1
    editor_running || fail "Cancel closed the editor"
    xdotool search --onlyvisible --name '^Stravio links.htm\*$' >/dev/null || fail "the main window went away on Cancel"
}

close_save() {
    click 20 8
    key x
    wait_save_question >/dev/null
    key Return # Save is the default answer
    wait_editor_end
    [[ $(grep -c "New Folder" "$linkfile") -eq 2 ]] || fail "Save in the question did not write the new folder"
}

empty_folder_after_restart() {
    start_editor # the file that was saved last comes back by itself
    key F2 # writes what the restarted editor holds
    sleep 1
    tr -d '\r' <"$linkfile" | grep -A1 -x "<h2>New Folder</h2>" | grep -A1 -x "<dl>" | grep -q -x "</dl>" ||
        grep -Pzq '<h2>New Folder</h2>\r\n<dl>\r\n</dl>' "$linkfile" ||
        fail "the empty folder did not survive the restart"
}

new_discard() {
    key F7
    key F4 # New on a modified tree
    wait_save_question >/dev/null
    key alt+d # Discard
    sleep 1
    [[ $(window_title) == "Stravio " ]] || fail "New did not give a new document: '$(window_title)'"
    [[ $(grep -c "New Folder" "$linkfile") -eq 2 ]] || fail "Discard wrote the file"
    quit_editor
}

modify_close_cancel
close_save
empty_folder_after_restart
new_discard

# --- The published site in headless Chromium --------------------------------------------------------------
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$work/chromium"
       --allow-file-access-from-files --virtual-time-budget=5000)
[[ $(id -u) -eq 0 ]] && flags+=(--no-sandbox)
chromium "${flags[@]}" --dump-dom "file://$deploy/index.html" >"$work/index.dom" 2>"$work/chromium.log" ||
    fail "Chromium could not open the main page"
grep -qi "<frameset" "$work/index.dom" || fail "the main page is no frameset"
chromium "${flags[@]}" --dump-dom "file://$deploy/leftframe.html" >"$work/left.dom" 2>>"$work/chromium.log" ||
    fail "Chromium could not open the tree frame"
cp "$work/left.dom" "$artefacts/leftframe.dom"
# The tree script drew the tree: the folder is there (closed, so its link is not drawn yet), and the link is
# in the script that draws it when the folder opens.
grep -q "New Folder" "$work/left.dom" || fail "the folder tree was not drawn"
grep -q '"Example Site"' "$deploy/tree.js" || fail "the tree script lacks the link"
chromium "${flags[@]}" --window-size=1000,600 --screenshot="$artefacts/published-site.png" \
    "file://$deploy/index.html" 2>>"$work/chromium.log" || true
echo "PASS: edited, saved, reopened, published, undone and found; asked before losing changes; the site opens in Chromium"
