#!/usr/bin/env bash
# The editor as a real process on an X display (Xvfb): started with a save
# whose scenario code is unknown, the error form's button, and its Escape,
# end the process with status 0 although the event loop had not started;
# the chooser's window tells the window manager it has a fixed size (equal
# minimum and maximum, no resizing or maximising in its Motif hints).
# Usage: check-desktop-start.sh VORMEL_EDITOR. Exits 77 when Xvfb, xdotool or
# xprop is missing (Debian packages xvfb, xdotool, x11-utils).
set -euo pipefail
editor=$1
for tool in Xvfb xdotool xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed"
        exit 77
    fi
done
tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$tmp"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to the pipe.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 number <&"$fd" || { echo "Xvfb did not start:"; cat "$tmp/xvfb.log"; exit 1; }
export DISPLAY=:$number
export QT_QPA_PLATFORM=xcb HOME=$tmp XDG_DATA_HOME=$tmp/data
# xdotool matches the windows' Japanese names only in a UTF-8 locale, and a
# fresh machine or a CI runner may have no locale set at all.
export LC_ALL=C.UTF-8
failed=0
fail() {
    echo "$*"
    failed=1
}

# A save of an unknown scenario (code 34, the rest zero), once more under a
# name that is no UTF-8 text: the error form shows only when it was opened.
mkdir "$tmp/game"
head -c 26829 /dev/zero >"$tmp/game/Save04.fts"
printf '\x22' | dd of="$tmp/game/Save04.fts" bs=1 seek=0 conv=notrunc status=none
odd=$(printf '%s/game/Save\x82\xbb.fts' "$tmp")
cp "$tmp/game/Save04.fts" "$odd"

# Waits for the window whose name is given and prints its id.
window() {
    timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1
}
# Waits for the process to end, at most 20 s, and sets status to its exit
# status ("running" when it did not end).
ended() {
    if ! timeout 20 tail --pid="$1" -f /dev/null; then
        status=running
        return
    fi
    status=0
    wait "$1" || status=$?
}

for run in Return:"$tmp/game/Save04.fts" Escape:"$odd"; do
    key=${run%%:*}
    "$editor" "${run#*:}" >"$tmp/editor.log" 2>&1 &
    pid=$!
    pids+=($pid)
    id=$(window '^おや？$' || true)
    if [ -z "$id" ]; then
        fail "$key: the error form did not show"
        cat "$tmp/editor.log"
        continue
    fi
    xdotool windowfocus --sync "$id" key "$key"
    ended "$pid"
    [ "$status" = 0 ] || fail "$key on the error form: status $status, expected 0"
done

# The chooser's window: a fixed size, and no resizing or maximising offered.
"$editor" "$tmp/game" >"$tmp/editor.log" 2>&1 &
pid=$!
pids+=($pid)
id=$(window 'for Windows95' || true)
if [ -z "$id" ]; then
    fail "the chooser did not show"
    cat "$tmp/editor.log"
else
    hints=$(xprop -id "$id" WM_NORMAL_HINTS)
    minimum=$(sed -n 's/.*minimum size: //p' <<<"$hints")
    maximum=$(sed -n 's/.*maximum size: //p' <<<"$hints")
    [ -n "$minimum" ] && [ "$minimum" = "$maximum" ] ||
        fail "WM_NORMAL_HINTS: minimum '$minimum', maximum '$maximum'"
    motif=$(xprop -id "$id" _MOTIF_WM_HINTS | sed -n 's/.* = //p')
    IFS=', ' read -r -a fields <<<"$motif"
    if [ ${#fields[@]} -lt 3 ]; then
        fail "no _MOTIF_WM_HINTS: '$motif'"
    else
        functions=$((fields[1]))
        decorations=$((fields[2]))
        # Functions: resize 2, maximise 16; decorations: resize handles 4,
        # maximise 64.
        (( (functions & 18) == 0 )) || fail "_MOTIF_WM_HINTS offer resizing or maximising: $motif"
        (( (decorations & 68) == 0 )) || fail "_MOTIF_WM_HINTS show resize handles or maximise: $motif"
    fi
    xdotool windowfocus --sync "$id" key Escape
    ended "$pid"
    [ "$status" = 0 ] || fail "Escape on the chooser: status $status, expected 0"
fi
exit "$failed"
