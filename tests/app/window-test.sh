#!/usr/bin/env bash
# Under Xvfb: the game's window opens, a mouse drag on it moves the player, and a screenshot of the window is
# written. Exit 77 (skipped) where Xvfb or xdotool is missing.
#   window-test.sh GAME_BINARY CONTENT_DIR
set -euo pipefail
game=$1
content=$2
source "$(dirname "$0")/window-session.sh"
in_window '
    open_game --level 1 --store "$work/save.db"
    # A finger (the mouse) goes down in the lower half and drags to the right, as a player steers.
    xdotool mousemove --window "$window" 270 700 mousedown 1
    for i in $(seq 1 20); do
        xdotool mousemove --window "$window" $((270 + i * 5)) 700
        sleep 0.05
    done
    sleep 1.5
    xdotool mouseup 1
    sleep 0.7
    close_game
'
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
