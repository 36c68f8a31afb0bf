#!/usr/bin/env bash
# Under Xvfb: the game's window opens, a mouse drag on it moves the player, and a screenshot of the window is
# written. Exit 77 (skipped) where Xvfb or xdotool is missing.
#   window-test.sh GAME_BINARY CONTENT_DIR
set -euo pipefail
game=$1
content=$2
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
    echo "skipped: xvfb-run or xdotool is missing"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xvfb-run -a -s "-screen 0 720x1280x24" bash -c '
    game=$0; content=$1; work=$2
    "$game" --content "$content" --level 1 --store "$work/save.db" --mute --screenshot-every 0.5 \
        --out "$work/shots" >"$work/out.log" 2>&1 &
    pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name Arena | head -n 1)
    # Frames are running once the first screenshot is on disk.
    for _ in $(seq 1 200); do
        ls "$work"/shots/*.png >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 0.5
    # A finger (the mouse) goes down in the lower half and drags to the right, as a player steers.
    xdotool mousemove --window "$window" 270 700 mousedown 1
    for i in $(seq 1 20); do
        xdotool mousemove --window "$window" $((270 + i * 5)) 700
        sleep 0.05
    done
    sleep 1.5
    xdotool mouseup 1
    sleep 0.7
    kill -TERM "$pid"
    wait "$pid"
' "$game" "$content" "$work"
cat "$work/out.log"
x=$(grep -o 'player at [-0-9.]*' "$work/out.log" | awk '{print $3}')
if ! awk -v x="${x:-0}" 'BEGIN { exit !(x > 1.0) }'; then
    echo "the drag did not move the player to the right (x = ${x:-none})"
    exit 1
fi
shots=$(ls "$work"/shots/*.png 2>/dev/null | wc -l)
if [ "$shots" -lt 1 ]; then
    echo "no screenshot of the window was written"
    exit 1
fi
echo "window test: the player moved to x = $x; $shots screenshots"
