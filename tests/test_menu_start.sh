#!/usr/bin/env bash
# The real game installed into a scratch prefix and started by its launcher as a desktop
# menu starts it: no terminal, its input empty, its output going nowhere anyone reads. A
# stand-in dialog command on the path records what the player would be shown.
#
#   - One broken asset (a HUD picture that is not a picture): the dialog shows the game's
#     own message, word for word, and names the run's log, which holds the message too;
#     the status is the game's, not 0.
#   - No sound device (OpenAL Soft told to use a back end that does not exist): the game
#     is started again without sound, comes on screen, and the player is told; its window
#     carries the X11 class the desktop entry names; Escape ends it with status 0.
#
# Every wait polls with a generous limit, so a slow machine makes the test slower, never red.
set -u
build=$1
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
scratch=$(mktemp -d)
prefix="$scratch/prefix"
home="$scratch/home"
pid=""
game_pid=""
# The launcher runs the game as its child; both are ended on the way out.
stop() { [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null; [ -n "$pid" ] && kill "$pid" 2>/dev/null; }
fail() { echo "FAIL: $*"; stop; exit 1; }
cleanup() { stop; rm -rf "$scratch"; }
trap cleanup EXIT

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  fail "install failed: $(cat "$scratch/install.log")"
# The command the menu entry starts, and the data, wherever the build's layout put them.
desktop="$prefix/share/applications/io.github.duskhall.Duskhall.desktop"
launcher=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$launcher" ] || fail "the menu entry starts $launcher, which is not installed"
data=$(dirname "$(find "$prefix" -path '*/assets/settings.ini')")
mkdir -p "$home" "$scratch/dialogs"
cat >"$scratch/dialogs/zenity" <<'EOF'
#!/bin/sh
{ printf '%s\n' "$@"; echo "--- end"; } >>"$DIALOG_RECORD"
EOF
chmod +x "$scratch/dialogs/zenity"
record="$scratch/dialog.txt"

# Starts the launcher in the background as a menu would; sets pid.
start() {
  (cd "$scratch" && exec env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$home" \
     PATH="$scratch/dialogs:$PATH" DIALOG_RECORD="$record" "$@" \
     "$launcher" </dev/null >"$scratch/out.log" 2>"$scratch/err.log") &
  pid=$!
}

finish() { # seconds
  for _ in $(seq $(($1 * 10))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the game did not end"
  wait "$pid"; status=$?
  pid=""
  game_pid=""
}

# --- a broken asset --------------------------------------------------------------------------
picture="$data/gui/battery.png"
cp "$picture" "$scratch/battery.png"
echo "not a picture" >"$picture"
start ALSOFT_DRIVERS=null
finish 300
[ "$status" -ne 0 ] || fail "a broken asset ended with status 0"
[ "$status" -eq 255 ] || fail "a broken asset ended with status $status, not the game's 255"
message="Failed to load texture from: assets/gui/battery.png"
grep -qxF "$message" "$record" || fail "the dialog lacks the game's message: $(cat "$record" 2>/dev/null)"
grep -qx -- "--error" "$record" || fail "not an error dialog: $(cat "$record")"
grep -q "Press ENTER" "$record" && fail "the dialog asks for ENTER"
log=$(ls "$home/.local/state/duskhall/"*.log)
[ "$(echo "$log" | wc -l)" -eq 1 ] || fail "not one log: $log"
grep -qxF "$message" "$log" || fail "the log lacks the message: $(cat "$log")"
grep -qF "$log" "$record" || fail "the dialog does not name the log"
cp "$scratch/battery.png" "$picture"
rm -f "$record" "$log"
echo "a broken asset: the dialog showed the game's message"

# --- no sound device -------------------------------------------------------------------------
start ALSOFT_DRIVERS=no-such-backend
# The first start ends at once for want of sound (its window only flashes); the window
# that stays is the second start's, logged with the null back end.
for _ in $(seq 1200); do
  grep -q "ALSOFT_DRIVERS=null" "$home/.local/state/duskhall/"*.log 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || fail "the launcher ended: $(cat "$scratch/out.log" "$scratch/err.log")"
  sleep 0.1
done
window=$(timeout 120 xdotool search --all --sync --name '^Duskhall$' | head -n 1)
[ -n "$window" ] || fail "no window came up without a sound device"
game_pid=$(xdotool getwindowpid "$window")
grep -q "without sound" "$scratch/err.log" || fail "no notice on standard error: $(cat "$scratch/err.log")"
for _ in $(seq 100); do [ -s "$record" ] && break; sleep 0.1; done
grep -qx -- "--info" "$record" && grep -q "without sound" "$record" || fail "no notice dialog: $(cat "$record" 2>/dev/null)"

# The window's class is the one the desktop entry names.
wm_class=$(xprop -id "$window" WM_CLASS)
echo "$wm_class"
entry_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ "$wm_class" = "WM_CLASS(STRING) = \"duskhall\", \"$entry_class\"" ] ||
  fail "WM_CLASS is $wm_class; the desktop entry names $entry_class"

# Keys reach the game once it has loaded its level and polls events: the HUD's battery
# icon lights the start picture's dark top-left corner.
for _ in $(seq 1200); do
  kill -0 "$pid" 2>/dev/null || fail "the game without sound ended while loading: $(cat "$scratch/out.log")"
  lit=$(import -window "$window" miff:- 2>/dev/null |
        convert - -crop 64x64+0+0 +repage -colorspace gray -threshold 25% -format '%[fx:round(mean*4096)]' info: \
        2>/dev/null || echo 0)
  [ "${lit:-0}" -gt 200 ] && break
  sleep 0.5
done
[ "${lit:-0}" -gt 200 ] || fail "the level never came on screen without sound"
xdotool windowfocus "$window" 2>/dev/null
xdotool key --window "$window" Escape
finish 300
[ "$status" -eq 0 ] || fail "the game without sound ended with $status: $(cat "$scratch/out.log" "$scratch/err.log")"
echo "no sound device: started again without sound, and said so"
echo "menu start test passed"
