#!/usr/bin/env bash
# Plays the real game on the current display with real key events, as a player would:
# waits for the level to be on screen, releases F10 and checks that the cheat line
# appears centred in the message line, presses B and Space and checks that the game goes
# on, then ends it with Escape and expects status 0 and no GL error line.
#
# Every wait polls what is on screen (or the process) with a generous limit, so a slow
# or busy machine makes the test slower, never red.
set -u
game=$1
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
shots=$(mktemp -d)
log="$shots/game.log"
pid=""
fail() { echo "FAIL: $*"; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }
alive() { kill -0 "$pid" 2>/dev/null; }
note() { echo "[$SECONDS s] $*"; }

# Measures the window's picture: prints "hud=<lit pixels in the top-left 64x64 corner>
# left=<first column> right=<last column>" of the bright text pixels in the message line.
measure() {
  import -window "$window" "$shots/shot.png" 2>/dev/null || { echo "hud=0 left=-1 right=-1"; return; }
  convert "$shots/shot.png" -depth 8 ppm:- | /usr/bin/python3 -c '
import sys
data = sys.stdin.buffer.read()
# P6 header: magic, width, height, maxval, each followed by whitespace
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos+1].isspace(): pos += 1
    start = pos
    while not data[pos:pos+1].isspace(): pos += 1
    fields.append(data[start:pos])
w, h = int(fields[1]), int(fields[2])
px = data[pos+1:]
def rgb(x, y):
    i = (y * w + x) * 3
    return px[i], px[i+1], px[i+2]
hud = sum(1 for y in range(64) for x in range(64) if max(rgb(x, y)) > 60)
# The message baseline is 80 % of the height up from the bottom; its glyphs reach about
# 4.5 % of the height above it.
base = int(h * 0.2)
top, bottom = base - int(h * 0.045), base + int(h * 0.012)
# The icons at the left edge reach into these rows; the message stays within 70 %.
cols = [x for x in range(int(w * 0.1), int(w * 0.9))
        if sum(1 for y in range(top, bottom) if min(rgb(x, y)) > 140) >= 2]
print("hud=%d left=%d right=%d" % (hud, cols[0] if cols else -1, cols[-1] if cols else -1))
'
}

ALSOFT_DRIVERS=null "$game" </dev/null >"$log" 2>&1 &
pid=$!
window=$(timeout 120 xdotool search --all --sync --pid "$pid" --name '^Duskhall$' | head -n 1)
[ -n "$window" ] || fail "no window titled Duskhall"
width=$(xwininfo -id "$window" | awk '/Width:/{print $2}')
note "window open"

# The start picture is dark in its top-left corner; the HUD's battery icon is not.
loaded=""
for _ in $(seq 240); do
  alive || fail "game ended while loading: $(cat "$log")"
  read -r hud _ _ <<<"$(measure)"
  [ "${hud#hud=}" -gt 200 ] && { loaded=1; break; }
  sleep 0.5
done
[ -n "$loaded" ] || fail "the HUD never appeared"
note "level on screen"

xdotool windowfocus "$window" 2>/dev/null
xdotool key --window "$window" F10
centred=""
for _ in $(seq 120); do
  alive || fail "game ended after F10: $(cat "$log")"
  read -r _ left right <<<"$(measure)"
  left=${left#left=}; right=${right#right=}
  if [ "$left" -ge 0 ]; then
    span=$((right - left + 1)); margin=$((left - (width - 1 - right)))
    # A line wider than a fifth of the window whose margins differ by at most 3 %.
    if [ "$span" -gt $((width / 5)) ] && [ "${margin#-}" -le $((width * 3 / 100)) ]; then
      centred=1; break
    fi
  fi
  sleep 0.5
done
[ -n "$centred" ] || fail "no centred cheat line (last text columns $left..$right of $width)"
note "cheat line centred in columns $left..$right of $width"

xdotool key --window "$window" b
xdotool key --window "$window" space
xdotool key --window "$window" b
# The game must keep drawing: wait for two more screenshots of a live game.
for _ in 1 2 3 4; do sleep 0.5; alive || fail "game ended after B or Space: $(cat "$log")"; measure >/dev/null; done

xdotool key --window "$window" Escape
for _ in $(seq 600); do alive || break; sleep 0.1; done
alive && fail "Escape did not end the game"
wait "$pid"; status=$?
pid=""
[ "$status" -eq 0 ] || fail "game exited with $status: $(cat "$log")"
grep -q "GL ERROR DETECTED" "$log" && fail "GL errors: $(cat "$log")"
rm -rf "$shots"
echo "key test passed"
