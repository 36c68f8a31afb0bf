# Shared by the window tests: sourced, it skips (exit 77) where Xvfb or xdotool is missing, makes the work folder,
# and gives the tests what each of them needs to drive the game's window.
#   in_window 'BODY'    runs BODY in a bash under a fresh Xvfb screen, with $game, $content and $work set and the
#                       functions below defined
#   open_game ARGS...   starts the game's window (muted, screenshots every 0.5 s into $work/shots, log in
#                       $work/out.log, plus ARGS), waits until its frames run and focuses it; sets $pid and $window
#   close_game          ends the game as a window manager would (SIGTERM) and waits for it
window_session_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

open_game() {
    "$game" --content "$content" --mute --screenshot-every 0.5 --out "$work/shots" "$@" >"$work/out.log" 2>&1 &
    pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name Arena | head -n 1)
    # Frames are running once the first screenshot is on disk (a slow, loaded machine takes a while).
    for _ in $(seq 1 600); do
        ls "$work"/shots/*.png >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    sleep 1
}

close_game() {
    kill -TERM "$pid"
    wait "$pid"
}

in_window() {
    xvfb-run -a -s "-screen 0 720x1280x24" bash -c "source '$window_session_dir/window-session.sh'; $1"
}

if [ -z "${work:-}" ]; then
    if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
        echo "skipped: xvfb-run or xdotool is missing"
        exit 77
    fi
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    export game content work
fi
