#!/usr/bin/env bash
# Starts the real game from the repository root on the current display, checks its
# window, and ends it with the Escape key as a player would. Also checks that a game
# without any sound device ends with the sound library's message and status 1.
set -u
game=$1
# In the sanitizer build the leak check runs at each exit: the game frees what it made,
# and only the drivers' own leaks are suppressed (tests/lsan.supp).
fail() { echo "FAIL: $*"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }

out=$(ALSOFT_DRIVERS=no-such-backend "$game" </dev/null 2>&1 >/dev/null); status=$?
[ "$status" -eq 1 ] || fail "without sound device: status $status, expected 1"
[ -n "$out" ] || fail "without sound device: no message on standard error"

log=$(mktemp)
errors=$(mktemp)
ALSOFT_DRIVERS=null "$game" </dev/null >"$log" 2>"$errors" &
pid=$!
window=$(timeout 60 xdotool search --all --sync --pid "$pid" --name '^Duskhall$' | head -n 1)
[ -n "$window" ] || fail "no window titled Duskhall"
geometry=$(xwininfo -id "$window" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
[ "$geometry" = "1280x720" ] || fail "window is $geometry, expected 1280x720"
sleep 2
kill -0 "$pid" 2>/dev/null || fail "game ended by itself: $(cat "$log")"
xdotool windowfocus "$window" 2>/dev/null
xdotool key --window "$window" Escape
# The key waits in the queue until the game has loaded its level and polls events; in the
# sanitizer build on a busy machine that can take minutes. The wait ends when it exits.
for _ in $(seq 3000); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Escape did not end the game"
wait "$pid"; status=$?
[ "$status" -eq 0 ] || fail "game exited with $status: $(cat "$log" "$errors")"
grep -q "GL ERROR DETECTED" "$log" && fail "GL errors: $(cat "$log")"
# A clean exit says nothing: no sound device left open, no library complaining.
[ -s "$errors" ] && fail "standard error not empty after Escape: $(cat "$errors")"
rm -f "$log" "$errors"
echo "game smoke test passed"
