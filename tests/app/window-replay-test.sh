#!/usr/bin/env bash
# Under Xvfb: a person's run in the window (a tap on PLAY, a mouse drag, keys that steer and pause, from xdotool, at
# real frame times) is recorded, then played back headless and in the window at four times the speed; both give the
# recorded run's report (timings aside) and leave the player where the run did.
# Exit 77 (skipped) where Xvfb or xdotool is missing.
#   window-replay-test.sh GAME_BINARY CONTENT_DIR
set -euo pipefail
game=$1
content=$2
source "$(dirname "$0")/window-session.sh"
in_window '
    open_game --level 1 --store "$work/save.db" --record "$work/run.replay" --report "$work/recorded.json"
    # The shop is open: PLAY sits low in the middle of the 540 x 960 window.
    xdotool mousemove --window "$window" 270 740 click 1
    sleep 0.7
    xdotool mousemove --window "$window" 270 700 mousedown 1
    for i in $(seq 1 20); do
        xdotool mousemove --window "$window" $((270 + i * 5)) $((700 - i * 3))
        sleep 0.05
    done
    sleep 1
    xdotool mouseup 1
    sleep 0.3
    # Keys steer through the joystick, and pause and resume the run.
    xdotool keydown d; sleep 0.6; xdotool keyup d
    xdotool key p; sleep 0.4; xdotool key Escape
    xdotool keydown w; sleep 0.5; xdotool keyup w
    sleep 0.5
    close_game
    "$game" --content "$content" --store "$work/save.db" --mute --replay "$work/run.replay" --speed 4 \
        --report "$work/window.json" >"$work/window.log" 2>&1
'
"$game" --headless --content "$content" --store "$work/save.db" --replay "$work/run.replay" \
    --report "$work/headless.json" >"$work/headless.log" 2>&1
strip() { sed -E 's/"(sim_ms_median|sim_ms_p95|wall_seconds)":[0-9.]+, //g' "$1"; }
where() { grep -o 'player at .*' "$1" || echo "no player"; }
status=0
for played in headless window; do
    if [ "$(strip "$work/recorded.json")" != "$(strip "$work/$played.json")" ]; then
        echo "the $played playback's report differs from the recorded run's:"
        cat "$work/recorded.json" "$work/$played.json" "$work/$played.log"
        status=1
    fi
    if [ "$(where "$work/out.log")" != "$(where "$work/$played.log")" ]; then
        echo "the $played playback left the player at $(where "$work/$played.log"), the run at $(where "$work/out.log")"
        status=1
    fi
done
if ! grep -q "paused" "$work/out.log"; then
    echo "P did not pause the recorded run"; cat "$work/out.log"; status=1
fi
if ! grep -q '"kills"' "$work/recorded.json"; then
    echo "the window run wrote no report"; cat "$work/out.log"; status=1
fi
[ $status -eq 0 ] && echo "window replay test: $(stat -c %s "$work/run.replay") bytes, $(where "$work/out.log"); $(strip "$work/recorded.json")"
exit $status
