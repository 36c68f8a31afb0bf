#!/usr/bin/env bash
# Under Xvfb, with the game's own content: PLAY is clicked, P pauses the run (holding D then moves nothing), Esc
# resumes it and D steers the player to the right. Exit 77 (skipped) where Xvfb or xdotool is missing.
#   window-pause-test.sh GAME_BINARY CONTENT_DIR [FOLDER_FOR_SCREENSHOTS]
set -euo pipefail
game=$1
content=$2
keep=${3:-}
source "$(dirname "$0")/window-session.sh"
in_window '
    open_game --level 1 --store "$work/save.db"
    # The shop is open: PLAY sits low in the middle of the 540 x 960 window.
    xdotool mousemove --window "$window" 270 740 click 1
    sleep 0.7
    xdotool key p
    sleep 0.5
    command -v import >/dev/null && import -window root "$work/paused.png" 2>/dev/null || true
    xdotool keydown d; sleep 1.0; xdotool keyup d
    xdotool key Escape
    sleep 0.3
    xdotool keydown d; sleep 1.5; xdotool keyup d
    sleep 0.3
    close_game
'
cat "$work/out.log"
if [ -n "$keep" ]; then
    mkdir -p "$keep"
    cp "$work"/paused.png "$keep"/ 2>/dev/null || true
    cp "$work"/shots/*.png "$keep"/ 2>/dev/null || true
fi
if ! grep -q "paused" "$work/out.log" || ! grep -q "resumed" "$work/out.log"; then
    echo "P did not pause the run, or Esc did not resume it"
    exit 1
fi
x=$(grep -o 'player at [-0-9.]*' "$work/out.log" | awk '{print $3}')
if ! awk -v x="${x:-0}" 'BEGIN { exit !(x > 1.0) }'; then
    echo "after resuming, D did not steer the player to the right (x = ${x:-none})"
    exit 1
fi
echo "window pause test: paused and resumed; D then moved the player to x = $x"
