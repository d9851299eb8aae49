#!/usr/bin/env bash
# The installed launcher (dist/duskhall.sh as configured by the build) against a
# stand-in game, one row of the table below per situation a player's machine can be in.
# Every row starts from a fresh home and a fresh install tree holding the launcher, a
# small data folder and the stand-in, a script that reports the folder it runs in, what
# each assets/ entry links to and the settings it reads, and that can end like the game
# does: a fatal message, or no sound device. A stand-in dialog command on the path
# records what the player would be shown. No row waits on time; the run is well under a
# second.
set -u
build=$1
launcher="$build/dist/staging/duskhall"
# The install tree is laid out as the build was configured (plain or games layout).
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
bin_dir=$(cache_value DUSKHALL_INSTALL_BINDIR)
game_dir=$(cache_value DUSKHALL_INSTALL_GAMEDIR)
data_dir=$(cache_value DUSKHALL_INSTALL_DATADIR)
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
failures=0
row=""
fail() { echo "FAIL [$row]: $*"; failures=$((failures + 1)); }

# --- the stand-ins ---------------------------------------------------------------------------
tools="$scratch/tools"
mkdir -p "$tools"
cat >"$tools/standin-game" <<'EOF'
#!/bin/sh
# Reports where it runs and what it sees, then ends as STANDIN asks.
{
  echo "folder $(pwd -P)"
  find assets/ -mindepth 1 -maxdepth 1 -printf '%y %f %l\n' | sed 's/^l /link /; s/^[^l][^ ]* /other /' | sort
  echo "settings $(cat assets/settings.ini)"
  echo "sound ${ALSOFT_DRIVERS:-default}"
} >>"$REPORT"
case ${STANDIN:-ok} in
fatal)
  echo "Failed to compile shader assets/shaders/scene.frag:"
  echo "Press ENTER to close this window."
  read -r _ || true
  exit 255 ;;
nosound)
  if [ "${ALSOFT_DRIVERS:-}" != null ]; then
    echo "There was an error opening the ALC device" >&2
    exit 1
  fi ;;
esac
echo "the game ran"
EOF
for tool in zenity kdialog xmessage; do
  printf '#!/bin/sh\n{ echo "%s"; printf "%%s\\n" "$@"; echo "--- end"; } >>"$DIALOG_RECORD"\n' "$tool" >"$tools/$tool"
done
chmod +x "$tools"/*
# The commands a launcher may use, and no dialog tool that the machine itself has.
system="$scratch/system"
mkdir -p "$system"
for command in sh cat cp sort chmod date dirname find flock ln ls mkdir mktemp mv readlink rm rmdir sed tail tee; do
  ln -s "$(command -v "$command")" "$system/$command"
done
dialog_path="$scratch/dialog-bin"
mkdir -p "$dialog_path" "$scratch/no-dialogs"
ln -s "$tools/zenity" "$dialog_path/zenity"

# --- one row ----------------------------------------------------------------------------------
# A fresh install (read-only, as a system's is), home and report; sets the paths below.
fresh() {
  row=$1
  dir="$scratch/$row"
  prefix="$dir/prefix"
  data="$prefix/$data_dir/assets"
  home="$dir/home"
  run="$home/.cache/duskhall/run"
  report="$dir/report"
  dialogs="$dir/dialogs"
  mkdir -p "$prefix/$bin_dir" "$prefix/$game_dir" "$data/shaders" "$data/gui" "$home" "$dir/tmp"
  cp "$launcher" "$prefix/$bin_dir/duskhall"
  cp "$tools/standin-game" "$prefix/$game_dir/duskhall"
  chmod +x "$prefix/$bin_dir/duskhall" "$prefix/$game_dir/duskhall"
  echo "shipped" >"$data/settings.ini"
  echo "level" >"$data/positions.ini"
  echo "shader" >"$data/shaders/scene.frag"
  echo "font" >"$data/gui/font.ttf"
  extra_env=()
}

# Runs the installed launcher as a menu would: no terminal, from an unrelated folder.
launch() {
  (cd "$dir/tmp" && env -i PATH="$dialog_path:$system" HOME="$home" TMPDIR="$dir/tmp" \
      DISPLAY=:0 REPORT="$report" DIALOG_RECORD="$dialogs" "${extra_env[@]}" \
      "$prefix/$bin_dir/duskhall" "$@" </dev/null >"$dir/out" 2>"$dir/err")
  status=$?
}

# The run folder as the launcher makes it, to set up a second start.
expected_links() { # folder settings
  printf 'link gui %s\nlink positions.ini %s\nlink settings.ini %s\nlink shaders %s\n' \
    "$data/gui" "$data/positions.ini" "$2" "$data/shaders"
}

# The stand-in ran in FOLDER and saw each installed entry and SETTINGS through its links.
saw_right_folder() { # folder settings-path settings-content
  local seen
  seen=$(grep -v '^sound ' "$report" | tail -n 6)
  local want
  want=$(printf 'folder %s\n' "$(cd "$1" && pwd -P)"; expected_links "$1" "$2"; printf 'settings %s\n' "$3")
  [ "$seen" = "$want" ] || fail "the game saw
$seen
instead of
$want"
}

listing() { find "$1" -printf '%p %y %m %l\n' | sort; }

expect_status() { [ "$status" -eq "$1" ] || fail "status $status, expected $1; stderr: $(cat "$dir/err")"; }

# --- the table -------------------------------------------------------------------------------
row_first_start() {
  fresh first-start
  launch
  expect_status 0
  saw_right_folder "$run" "$home/.config/duskhall/settings.ini" shipped
  [ "$(cat "$home/.config/duskhall/settings.ini")" = shipped ] || fail "the player's settings are not the shipped copy"
  [ -w "$home/.config/duskhall/settings.ini" ] || fail "the player's settings are not writable"
  grep -qx "the game ran" "$dir/out" || fail "the game's output did not pass through: $(cat "$dir/out")"
  [ -s "$dir/err" ] && fail "a first start said something: $(cat "$dir/err")"
  local logs=("$home/.local/state/duskhall"/*.log)
  [ ${#logs[@]} -eq 1 ] && grep -qx "the game ran" "${logs[0]}" || fail "no log of the run in ~/.local/state/duskhall"
  [ -e "$dialogs" ] && fail "a dialog after a good run"
}

row_run_folder_is_a_link() {
  fresh run-folder-is-a-link
  # Another folder that looks like a run folder gone wrong, with links of its own.
  local other="$dir/other"
  mkdir -p "$other/assets/shaders" "$home/.cache/duskhall"
  echo "theirs" >"$other/assets/shaders/scene.frag"
  ln -s "$dir/tmp" "$other/assets/gui"
  ln -s /nonexistent "$other/assets/stale.obj"
  echo "theirs" >"$other/notes.txt"
  ln -s "$other" "$run"
  local before
  before=$(listing "$other")
  launch
  expect_status 0
  [ "$(listing "$other")" = "$before" ] || fail "the folder the link named was changed"
  [ -d "$run" ] && [ ! -L "$run" ] || fail "the run folder is still not a folder of its own"
  [ "$(readlink "$home/.cache/duskhall/run.set-aside")" = "$other" ] || fail "the link was not set aside"
  saw_right_folder "$run" "$home/.config/duskhall/settings.ini" shipped
  grep -q "set aside" "$dir/err" || fail "setting the folder aside went unsaid"
}

row_real_folder_where_a_link_belongs() {
  fresh real-folder-where-a-link-belongs
  mkdir -p "$run/assets/shaders"
  echo "wrong" >"$run/assets/shaders/scene.frag"
  ln -s "$data/gui" "$run/assets/gui"
  launch
  expect_status 0
  saw_right_folder "$run" "$home/.config/duskhall/settings.ini" shipped
  [ "$(cat "$home/.cache/duskhall/run.set-aside/assets/shaders/scene.frag")" = wrong ] ||
    fail "the real folder was not set aside whole"
  [ -e "$data/shaders/shaders" ] && fail "a link was written into the installed shaders"
}

row_read_only_run_folder() {
  fresh read-only-run-folder
  launch
  chmod a-w "$run/assets" "$run"
  local before
  before=$(listing "$run")
  launch
  expect_status 0
  saw_right_folder "$run" "$home/.config/duskhall/settings.ini" shipped
  [ "$(listing "$run")" = "$before" ] || fail "a right read-only folder was changed"
  [ -e "$home/.cache/duskhall/run.set-aside" ] && fail "a right read-only folder was set aside"
  # The same folder with a wrong link: repaired where it may be written (as root), set
  # aside and made again where it may not.
  chmod u+w "$run/assets"
  ln -sfn "$dir/tmp" "$run/assets/shaders"
  chmod a-w "$run/assets"
  launch
  expect_status 0
  saw_right_folder "$run" "$home/.config/duskhall/settings.ini" shipped
  if [ "$(id -u)" -ne 0 ]; then
    [ "$(readlink "$home/.cache/duskhall/run.set-aside/assets/shaders")" = "$dir/tmp" ] ||
      fail "the read-only folder with a wrong link was not set aside"
  fi
  # A read-only folder set aside earlier is replaced by the next one set aside.
  chmod -R u+w "$home/.cache/duskhall"
  rm -rf "$home/.cache/duskhall/run.set-aside"
  mkdir -p "$home/.cache/duskhall/run.set-aside/assets/old"
  chmod a-w "$home/.cache/duskhall/run.set-aside/assets" "$home/.cache/duskhall/run.set-aside"
  mkdir "$run/junk"
  launch
  expect_status 0
  [ -d "$home/.cache/duskhall/run.set-aside/junk" ] || fail "the read-only set-aside folder was not replaced"
  saw_right_folder "$run" "$home/.config/duskhall/settings.ini" shipped
}

row_unusable_cache_folder() {
  fresh unusable-cache-folder
  mkdir -p "$home/.config/duskhall"
  echo "mine" >"$home/.config/duskhall/settings.ini"
  echo "not a folder" >"$dir/cache-file"
  extra_env=(XDG_CACHE_HOME="$dir/cache-file")
  launch
  expect_status 0
  local private
  private=$(sed -n 's/^folder //p' "$report")
  case $private in "$dir/tmp/duskhall-run."*) ;; *) fail "the game ran in $private, not a private folder";; esac
  grep -qx "settings mine" "$report" || fail "the player's own settings were not used: $(cat "$report")"
  grep -qx "link settings.ini $home/.config/duskhall/settings.ini" "$report" || fail "the settings link is not the player's file"
  [ -z "$(ls -A "$dir/tmp")" ] || fail "the private folder was left behind: $(ls -A "$dir/tmp")"
  [ "$(cat "$dir/cache-file")" = "not a folder" ] || fail "the cache file was changed"
}

row_xdg_folders() {
  fresh xdg-folders
  mkdir -p "$dir/config/duskhall"
  echo "from XDG_CONFIG_HOME" >"$dir/config/duskhall/settings.ini"
  extra_env=(XDG_CACHE_HOME="$dir/cache" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state")
  launch
  expect_status 0
  saw_right_folder "$dir/cache/duskhall/run" "$dir/config/duskhall/settings.ini" "from XDG_CONFIG_HOME"
  ls "$dir/state/duskhall/"*.log >/dev/null 2>&1 || fail "no log under XDG_STATE_HOME"
  [ -z "$(ls -A "$home")" ] || fail "the home folder was used: $(ls -A "$home")"
  # Relative values are not XDG folders; the home's are used.
  extra_env=(XDG_CACHE_HOME=cache XDG_CONFIG_HOME=config XDG_STATE_HOME=state)
  launch
  saw_right_folder "$run" "$home/.config/duskhall/settings.ini" shipped
}

row_upgrade() {
  fresh upgrade
  echo "old" >"$data/old.obj"
  launch
  grep -q "^link old.obj " "$report" || fail "the first install's entry was not linked"
  rm "$data/old.obj"
  echo "new" >"$data/new.obj"
  : >"$report"
  launch
  expect_status 0
  grep -q "^link old.obj" "$report" && fail "the removed entry is still linked"
  grep -qx "link new.obj $data/new.obj" "$report" || fail "the added entry is not linked"
  [ -e "$home/.cache/duskhall/run.set-aside" ] && fail "an upgrade set the folder aside"
}

row_two_starts_at_once() {
  fresh two-starts-at-once
  mkdir -p "$home/.cache/duskhall" "$dir/elsewhere"
  ln -s "$dir/elsewhere" "$run"
  launch & launch
  wait
  [ "$(grep -c '^folder ' "$report")" -eq 2 ] || fail "not both games ran: $(cat "$report")"
  local folder
  for folder in $(sed -n 's/^folder //p' "$report"); do
    [ "$folder" = "$run" ] || [ "$folder" = "$home/.cache/duskhall/run.set-aside" ] || fail "a game ran in $folder"
  done
  [ "$(grep -c '^link ' "$report")" -eq 8 ] || fail "a game did not see every link: $(cat "$report")"
  [ -z "$(ls -A "$dir/elsewhere")" ] || fail "something was written into the linked folder"
}

row_arguments() {
  fresh arguments
  launch --help
  expect_status 0
  grep -qx "usage: duskhall \[--help | --version\]" "$dir/out" || fail "--help: $(cat "$dir/out")"
  launch --version
  expect_status 0
  grep -qx "duskhall [0-9][0-9.]*" "$dir/out" || fail "--version: $(cat "$dir/out")"
  local args
  for args in --fullscreen -x "" "--help --version" "--version now"; do
    # Split on the blank: a row of one or two arguments.
    # shellcheck disable=SC2086
    if [ -z "$args" ]; then launch ""; else launch $args; fi
    expect_status 2
    grep -qx "usage: duskhall \[--help | --version\]" "$dir/err" || fail "'$args': no usage line: $(cat "$dir/err")"
  done
  [ -e "$report" ] && fail "the game was started with an argument"
  [ -e "$home/.cache" ] && fail "an argument answered still made the run folder"
}

row_fatal_error_without_terminal() {
  fresh fatal-error-without-terminal
  extra_env=(STANDIN=fatal)
  launch
  expect_status 255
  local log
  log=$(ls "$home/.local/state/duskhall/"*.log)
  grep -qx "Failed to compile shader assets/shaders/scene.frag:" "$log" || fail "the log lacks the message: $(cat "$log")"
  [ "$(head -n 1 "$dialogs")" = zenity ] || fail "no dialog: $(cat "$dialogs" 2>/dev/null)"
  grep -qx -- "--error" "$dialogs" || fail "not an error dialog"
  grep -qx "Failed to compile shader assets/shaders/scene.frag:" "$dialogs" || fail "the dialog lacks the message"
  grep -q "Press ENTER" "$dialogs" && fail "the dialog asks for ENTER"
  grep -qF "$log" "$dialogs" || fail "the dialog does not name the log"
  # Without any dialog tool the log is left and the status stays.
  rm -f "$dialogs"
  dialog_path="$scratch/no-dialogs"
  launch
  dialog_path="$scratch/dialog-bin"
  expect_status 255
  [ -e "$dialogs" ] && fail "a dialog tool was found where there is none"
  [ "$(ls "$home/.local/state/duskhall/"*.log | wc -l)" -eq 2 ] || fail "the second run left no log"
  # Each tool as the only one there.
  local tool
  for tool in kdialog xmessage; do
    mkdir -p "$scratch/only-$tool"
    ln -sf "$tools/$tool" "$scratch/only-$tool/$tool"
    rm -f "$dialogs"
    dialog_path="$scratch/only-$tool"
    launch
    dialog_path="$scratch/dialog-bin"
    [ "$(head -n 1 "$dialogs" 2>/dev/null)" = "$tool" ] || fail "$tool was not used"
  done
}

row_no_sound_device() {
  fresh no-sound-device
  extra_env=(STANDIN=nosound)
  launch
  expect_status 0
  [ "$(grep -c '^sound ' "$report")" -eq 2 ] && grep -qx "sound null" "$report" ||
    fail "not started again with the null back end: $(cat "$report")"
  grep -q "without sound" "$dir/err" || fail "no notice on standard error"
  # The notice's dialog does not hold up the game; it comes up beside it.
  for _ in $(seq 100); do [ -s "$dialogs" ] && break; sleep 0.1; done
  grep -qx -- "--info" "$dialogs" && grep -q "without sound" "$dialogs" || fail "no notice dialog: $(cat "$dialogs" 2>/dev/null)"
  # Told to use the null back end and still failing, it is not started a third time.
  : >"$report"
  extra_env=(STANDIN=nosound ALSOFT_DRIVERS=null)
  launch
  [ "$(grep -c '^sound ' "$report")" -eq 1 ] || fail "started again though the null back end was asked for"
}

row_last_runs_kept() {
  fresh last-runs-kept
  local state="$home/.local/state/duskhall" i
  mkdir -p "$state"
  for i in 1 2 3 4 5 6; do echo "run $i" >"$state/20260101-00000$i-000000000-1$i.log"; done
  launch
  local logs=("$state"/*.log)
  [ ${#logs[@]} -eq 5 ] || fail "${#logs[@]} logs kept, expected 5: $(ls "$state")"
  [ ! -e "$state/20260101-000001-000000000-11.log" ] && [ ! -e "$state/20260101-000002-000000000-12.log" ] &&
    [ -e "$state/20260101-000003-000000000-13.log" ] || fail "not the newest runs kept: $(ls "$state")"
  grep -qx "the game ran" "${logs[4]}" || fail "this run's log is not the newest: $(ls "$state")"
}

for r in row_first_start row_run_folder_is_a_link row_real_folder_where_a_link_belongs row_read_only_run_folder \
         row_unusable_cache_folder row_xdg_folders row_upgrade row_two_starts_at_once row_arguments \
         row_fatal_error_without_terminal row_no_sound_device row_last_runs_kept; do
  "$r"
done
[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "launcher test passed"
