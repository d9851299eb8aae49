#!/usr/bin/env bash
# Installs the game from a build folder into a scratch prefix (with a blank in its name,
# so every path on the way must be quoted), checks what was installed and validates the
# menu entry and the software-centre file with their own tools. Then starts the installed
# launcher by its command name from an unrelated folder, as a player would: the level
# comes on screen, Escape ends the game with status 0 and nothing on standard error, and
# the player's settings file has been made. A second start reads a player's file that
# asks for a 640x360 window, from XDG_CONFIG_HOME. Neither start writes into the
# installed tree or the folder it was started from. Last, the README's uninstall commands
# remove every installed file.
#
# Every wait polls the screen or the process with a generous limit, so a slow machine
# makes the test slower, never red.
set -u
build=$1
source=$(cd "$(dirname "$0")/.." && pwd)
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
export ALSOFT_DRIVERS=null
scratch=$(mktemp -d)
prefix="$scratch/the prefix"
pid=""
game_pid=""
# The launcher runs the game as its child; both are ended on the way out.
stop() { [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null; [ -n "$pid" ] && kill "$pid" 2>/dev/null; }
fail() { echo "FAIL: $*"; stop; exit 1; }
note() { echo "[$SECONDS s] $*"; }
cleanup() { stop; chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"; }
trap cleanup EXIT

# --- the install -----------------------------------------------------------------------
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  fail "install failed: $(cat "$scratch/install.log")"
app=io.github.duskhall.Duskhall
for f in bin/duskhall lib/duskhall/duskhall; do
  [ -x "$prefix/$f" ] || fail "$f is not installed as a program"
done
for f in share/duskhall/assets/settings.ini share/duskhall/assets/positions.ini share/duskhall/assets/icon.png \
         share/duskhall/assets/gui/Roboto-Regular.ttf share/duskhall/assets/shaders \
         "share/applications/$app.desktop" "share/metainfo/$app.metainfo.xml" \
         share/doc/duskhall/copyright share/doc/duskhall/changelog.gz share/man/man6/duskhall.6.gz; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
# The installed data is the run-time tree as it is in the repository, nothing more.
diff -r "$source/assets" "$prefix/share/duskhall/assets" >/dev/null || fail "the installed assets differ from assets/"
stray=$(find "$prefix" -name '*.cpp' -o -name '*.h' -o -name 'CMakeLists.txt' | head -n 3)
[ -z "$stray" ] || fail "sources installed: $stray"
for size in 16 22 24 32 48 64 128 256 512; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/duskhall.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x${size}" ] || fail "the ${size}x${size} icon has another size"
done
note "installed"

# --- the desktop files, as the desktop's own tools read them ---------------------------
desktop-file-validate "$prefix/share/applications/$app.desktop" || fail "desktop-file-validate"
# The entry starts the launcher by its full path; the prefix's blank is quoted.
grep -qxF "Exec=\"$prefix/bin/duskhall\"" "$prefix/share/applications/$app.desktop" ||
  fail "Exec line: $(grep '^Exec=' "$prefix/share/applications/$app.desktop")"
appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" || fail "appstreamcli validate"
# The screenshots named are the README's pictures.
shots=$(grep -o 'docs/[A-Za-z0-9_-]*\.png' "$prefix/share/metainfo/$app.metainfo.xml")
[ -n "$shots" ] || fail "no screenshots in the metainfo"
for shot in $shots; do
  [ -f "$source/$shot" ] || fail "$shot is not in the repository"
  grep -qF "($shot)" "$source/README.md" || fail "$shot is not one of the README's pictures"
done
note "desktop entry and metainfo valid"

# --- starting the installed game --------------------------------------------------------
# The installed tree is made read-only as a system's is; its listing must not change.
chmod -R a-w "$prefix"
listing() { find "$prefix" -printf '%p %s %m %T@\n' | sort; }
before=$(listing)
home="$scratch/home"
elsewhere="$scratch/somewhere else"
mkdir -p "$home" "$elsewhere" "$scratch/dialogs"
# A game that fails here has its message in the log; a real dialog on the test's display
# would wait for a click that never comes.
for tool in zenity kdialog xmessage; do printf '#!/bin/sh\nexit 0\n' >"$scratch/dialogs/$tool"; done
chmod +x "$scratch/dialogs/"*

# Starts the launcher as `duskhall` from the unrelated folder with the given extra
# environment; sets pid, window and the log paths.
start() {
  (cd "$elsewhere" && exec env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$home" \
     PATH="$scratch/dialogs:$prefix/bin:$PATH" "$@" \
     duskhall </dev/null >"$scratch/out.log" 2>"$scratch/err.log") &
  pid=$!
  # The window is the game's, a child of the launcher; the tests run alone on the display.
  window=$(timeout 120 xdotool search --all --sync --name '^Duskhall$' | head -n 1)
  [ -n "$window" ] || fail "no window titled Duskhall: $(cat "$scratch/out.log" "$scratch/err.log")"
  game_pid=$(xdotool getwindowpid "$window")
}

# The start picture is dark in its top-left corner; the HUD's battery icon lights it.
await_level() {
  for _ in $(seq 240); do
    kill -0 "$pid" 2>/dev/null || fail "the game ended while loading: $(cat "$scratch/out.log" "$scratch/err.log")"
    lit=$(import -window "$window" miff:- 2>/dev/null |
          convert - -crop 64x64+0+0 +repage -colorspace gray -threshold 25% -format '%[fx:round(mean*4096)]' info: \
          2>/dev/null || echo 0)
    [ "${lit:-0}" -gt 200 ] && return
    sleep 0.5
  done
  fail "the level never came on screen"
}

quit_cleanly() {
  xdotool windowfocus "$window" 2>/dev/null
  xdotool key --window "$window" Escape
  for _ in $(seq 3000); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "Escape did not end the game"
  wait "$pid"; status=$?
  pid=""
  game_pid=""
  [ "$status" -eq 0 ] || fail "the game exited with $status: $(cat "$scratch/out.log" "$scratch/err.log" "$home"/.local/state/duskhall/*.log)"
  [ -s "$scratch/err.log" ] && fail "standard error: $(cat "$scratch/err.log")"
  grep -q "GL ERROR DETECTED" "$scratch/out.log" && fail "GL errors: $(cat "$scratch/out.log")"
}

window_size() { xwininfo -id "$window" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}'; }

start
[ "$(window_size)" = "1280x720" ] || fail "the first window is $(window_size), expected the shipped 1280x720"
await_level
note "level on screen"
quit_cleanly
note "ended with Escape"
mine="$home/.config/duskhall/settings.ini"
{ [ -f "$mine" ] && [ -w "$mine" ]; } || fail "no writable settings file of the player's at ~/.config/duskhall"
cmp -s "$mine" "$source/assets/settings.ini" || fail "the player's first settings file is not the shipped one"

# The same first start by an unprivileged player, which root cannot stand for: root may
# write any file whatever its mode, so the copy of the read-only installed file must be
# checked as its player. The copy is made before the game starts, and the game ends at
# once here (no display for that player).
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || fail "no setpriv to start the game as an unprivileged player"
  player="$scratch/player"
  mkdir -p "$player"
  chown nobody:nogroup "$player"
  chmod 755 "$scratch"
  as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  (cd "$player" && env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME -u DISPLAY HOME="$player" \
     PATH="$scratch/dialogs:$prefix/bin:$PATH" "${as_player[@]}" duskhall </dev/null >/dev/null 2>&1)
  "${as_player[@]}" test -w "$player/.config/duskhall/settings.ini" ||
    fail "an unprivileged player's first start left them no writable settings file"
  note "an unprivileged player's settings file is theirs to write"
fi

# A player's file in XDG_CONFIG_HOME asking for a smaller window.
config="$scratch/config"
mkdir -p "$config/duskhall"
printf '[window]\nwidth = 640\nheight = 360\n' >"$config/duskhall/settings.ini"
# Beside it, gamepad mappings with one line that is none: the game reads the file, says
# so, and starts all the same.
printf '# my pads\nnot a mapping\n' >"$config/duskhall/gamecontrollerdb.txt"
start XDG_CONFIG_HOME="$config"
[ "$(window_size)" = "640x360" ] || fail "with the player's 640x360 file the window is $(window_size)"
await_level
quit_cleanly
note "the player's settings gave a 640x360 window"
grep -q "Ignored 1 malformed line of the gamepad mappings in assets/gamecontrollerdb.txt" "$scratch/out.log" ||
    fail "the player's gamepad mappings were not read: $(cat "$scratch/out.log")"
note "the player's gamepad mappings were read"

[ "$(listing)" = "$before" ] || fail "the installed tree changed while the game ran"
[ -z "$(ls -A "$elsewhere")" ] || fail "the game wrote into the folder it was started from: $(ls -A "$elsewhere")"

# The README's uninstall commands leave no file of the install behind.
chmod -R u+w "$prefix"
rm -rf "$prefix/lib/duskhall" "$prefix/share/duskhall" "$prefix/share/doc/duskhall"
rm -f "$prefix/bin/duskhall" "$prefix/share/applications/io.github.duskhall.Duskhall.desktop" \
      "$prefix/share/metainfo/io.github.duskhall.Duskhall.metainfo.xml" "$prefix"/share/icons/hicolor/*/apps/duskhall.png \
      "$prefix/share/man/man6/duskhall.6.gz"
left=$(find "$prefix" ! -type d | head -n 3)
[ -z "$left" ] || fail "the README's uninstall leaves $left"
echo "install test passed"
