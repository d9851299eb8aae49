#!/usr/bin/env bash
# The installed launcher (dist/duskhall.sh as configured by the build) against a
# stand-in game, one row of the table below per situation a player's machine can be in.
# Every row starts from a fresh home and a fresh install tree holding the launcher, a
# small data folder and the stand-in, a script that reports the folder it runs in, what
# each assets/ entry links to and the settings it reads, and that can end like the game
# does: a fatal message, or no sound device. A stand-in dialog command on the path
# records what the player would be shown. No row waits on time.
#
# Starting a process is the whole cost here (a few milliseconds each on a slow virtual
# machine), so the rows run side by side, a row's tree is one copy of a prepared one, and
# the checks read files with the shell's own builtins.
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
row=""
# Rows run in subshells of their own: a failure is a line in one shared file.
fail() { printf 'FAIL [%s]: %s\n' "$row" "$*" | tee -a "$scratch/failures"; }

# file_is FILE TEXT: FILE holds exactly TEXT (one line or several, without the last newline).
file_is() { local text=""; [ -e "$1" ] && IFS= read -r -d '' text <"$1"; [ "${text%$'\n'}" = "$2" ]; }
# has_line FILE LINE: some line of FILE is exactly LINE; has_text FILE TEXT: TEXT is in FILE.
has_line() { local line; [ -e "$1" ] || return 1; while IFS= read -r line; do [ "$line" = "$2" ] && return 0; done <"$1"; return 1; }
has_text() { local text=""; [ -e "$1" ] && IFS= read -r -d '' text <"$1"; [[ $text == *"$2"* ]]; }
count_lines() { # FILE PREFIX: how many lines of FILE start with PREFIX
  local line n=0; [ -e "$1" ] && while IFS= read -r line; do [[ $line == "$2"* ]] && n=$((n + 1)); done <"$1"; echo "$n"
}
text_of() { local text=""; [ -e "$1" ] && IFS= read -r -d '' text <"$1"; printf '%s' "${text%$'\n'}"; }

# --- the stand-ins ---------------------------------------------------------------------------
tools="$scratch/tools"
mkdir -p "$tools"
cat >"$tools/standin-game" <<'EOF'
#!/bin/sh
# Reports where it runs and what it sees, then ends as STANDIN asks.
cd -P .
read -r settings <assets/settings.ini
{
  echo "folder $PWD"
  # l for a link, d for a folder, f for a file, in the folder's own order.
  find assets/ -mindepth 1 -maxdepth 1 -printf '%y %f %l\n'
  echo "settings $settings"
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
mapfile -t commands < <(type -P sh cat cp sort chmod date dirname find flock ln ls mkdir mktemp mv readlink rm rmdir sed tail tee)
ln -s "${commands[@]}" "$system/"
dialog_path="$scratch/dialog-bin"
mkdir -p "$dialog_path" "$scratch/no-dialogs" "$scratch/only-kdialog" "$scratch/only-xmessage"
ln -s "$tools/zenity" "$dialog_path/zenity"
ln -s "$tools/kdialog" "$scratch/only-kdialog/kdialog"
ln -s "$tools/xmessage" "$scratch/only-xmessage/xmessage"

# --- one row ----------------------------------------------------------------------------------
# Each row's tree: an install (the launcher, the stand-in and a small data folder), an
# empty home and a scratch folder.
template="$scratch/template"
mkdir -p "$template/prefix/$bin_dir" "$template/prefix/$game_dir" "$template/prefix/$data_dir/assets/shaders" \
  "$template/prefix/$data_dir/assets/gui" "$template/home" "$template/tmp"
cp "$launcher" "$template/prefix/$bin_dir/duskhall"
cp "$tools/standin-game" "$template/prefix/$game_dir/duskhall"
chmod +x "$template/prefix/$bin_dir/duskhall" "$template/prefix/$game_dir/duskhall"
echo "shipped" >"$template/prefix/$data_dir/assets/settings.ini"
echo "level" >"$template/prefix/$data_dir/assets/positions.ini"
echo "shader" >"$template/prefix/$data_dir/assets/shaders/scene.frag"
echo "font" >"$template/prefix/$data_dir/assets/gui/font.ttf"

# A fresh install, home and report for ROW; sets the paths below.
fresh() {
  row=$1
  dir="$scratch/$row"
  prefix="$dir/prefix"
  data="$prefix/$data_dir/assets"
  home="$dir/home"
  run="$home/.cache/duskhall/run"
  report="$dir/report"
  dialogs="$dir/dialogs"
  cp -a "$template" "$dir"
  extra_env=()
}

# The launcher is started with nothing of this script's environment but what a menu
# would give it; the names exported here are dropped in the launch's own subshell, which
# costs no process, where env -i would cost one per start.
mapfile -t exported < <(compgen -e)

# Runs the installed launcher as a menu would: no terminal, from an unrelated folder.
launch() {
  (cd "$dir/tmp" && export -n duskhall_none "${exported[@]}" &&
    export PATH="$dialog_path:$system" HOME="$home" TMPDIR="$dir/tmp" DISPLAY=:0 \
      REPORT="$report" DIALOG_RECORD="$dialogs" "${extra_env[@]}" &&
    exec "$prefix/$bin_dir/duskhall" "$@" </dev/null >"$dir/out" 2>"$dir/err")
  status=$?
}

# The stand-in's last run was in FOLDER and saw each installed entry and SETTINGS
# through its links.
saw_right_folder() { # folder settings-path settings-content
  local line folder="" settings="" entries=()
  while IFS= read -r line; do
    case $line in
    "folder "*) folder=${line#folder }; entries=() ;;
    "settings "*) settings=${line#settings } ;;
    "sound "*) ;;
    *) entries+=("$line") ;;
    esac
  done <"$report"
  # The entries in name order, as the expected ones are: a few, so an insertion sort.
  local i j sorted=()
  for i in "${!entries[@]}"; do
    for ((j = ${#sorted[@]}; j > 0; j--)); do
      [[ ${sorted[j - 1]#* } > ${entries[i]#* } ]] || break
      sorted[j]=${sorted[j - 1]}
    done
    sorted[j]=${entries[i]}
  done
  local here=$PWD real
  cd -P -- "$1" 2>/dev/null && real=$PWD && cd -- "$here"
  local seen want
  printf -v seen 'folder %s\n' "$folder"
  for line in "${sorted[@]}"; do seen+="$line"$'\n'; done
  printf -v seen '%ssettings %s' "$seen" "$settings"
  printf -v want 'folder %s\nl gui %s\nl positions.ini %s\nl settings.ini %s\nl shaders %s\nsettings %s' \
    "${real:-$1}" "$data/gui" "$data/positions.ini" "$2" "$data/shaders" "$3"
  [ "$seen" = "$want" ] || fail "the game saw
$seen
instead of
$want"
}

listing() { find "$1" -printf '%p %y %m %l\n' | sort; }

expect_status() { [ "$status" -eq "$1" ] || fail "status $status, expected $1; stderr: $(text_of "$dir/err")"; }

# --- the table -------------------------------------------------------------------------------
row_first_start() {
  fresh first-start
  launch
  expect_status 0
  saw_right_folder "$run" "$home/.config/duskhall/settings.ini" shipped
  file_is "$home/.config/duskhall/settings.ini" shipped || fail "the player's settings are not the shipped copy"
  [ -w "$home/.config/duskhall/settings.ini" ] || fail "the player's settings are not writable"
  has_line "$dir/out" "the game ran" || fail "the game's output did not pass through: $(text_of "$dir/out")"
  [ -s "$dir/err" ] && fail "a first start said something: $(text_of "$dir/err")"
  local logs=("$home/.local/state/duskhall"/*.log)
  [ ${#logs[@]} -eq 1 ] && has_line "${logs[0]}" "the game ran" || fail "no log of the run in ~/.local/state/duskhall"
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
  has_text "$dir/err" "set aside" || fail "setting the folder aside went unsaid"
}

row_real_folder_where_a_link_belongs() {
  fresh real-folder-where-a-link-belongs
  mkdir -p "$run/assets/shaders"
  echo "wrong" >"$run/assets/shaders/scene.frag"
  ln -s "$data/gui" "$run/assets/gui"
  launch
  expect_status 0
  saw_right_folder "$run" "$home/.config/duskhall/settings.ini" shipped
  file_is "$home/.cache/duskhall/run.set-aside/assets/shaders/scene.frag" wrong ||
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
  if [ "$EUID" -ne 0 ]; then
    [ "$(readlink "$home/.cache/duskhall/run.set-aside/assets/shaders")" = "$dir/tmp" ] ||
      fail "the read-only folder with a wrong link was not set aside"
  fi
  # A read-only folder set aside earlier is replaced by the next one set aside.
  chmod -R u+w "$home/.cache/duskhall"
  rm -rf "$home/.cache/duskhall/run.set-aside"
  mkdir -p "$home/.cache/duskhall/run.set-aside/assets/old" "$run/junk"
  chmod a-w "$home/.cache/duskhall/run.set-aside/assets" "$home/.cache/duskhall/run.set-aside"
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
  local private line
  while IFS= read -r line; do [[ $line == "folder "* ]] && private=${line#folder }; done <"$report"
  case $private in "$dir/tmp/duskhall-run."*) ;; *) fail "the game ran in $private, not a private folder";; esac
  has_line "$report" "settings mine" || fail "the player's own settings were not used: $(text_of "$report")"
  has_line "$report" "l settings.ini $home/.config/duskhall/settings.ini" || fail "the settings link is not the player's file"
  local left=("$dir/tmp"/* "$dir/tmp"/.[!.]*)
  [ ! -e "${left[0]}" ] && [ ! -e "${left[1]}" ] || fail "the private folder was left behind: ${left[*]}"
  file_is "$dir/cache-file" "not a folder" || fail "the cache file was changed"
}

row_xdg_folders() {
  fresh xdg-folders
  mkdir -p "$dir/config/duskhall"
  echo "from XDG_CONFIG_HOME" >"$dir/config/duskhall/settings.ini"
  extra_env=(XDG_CACHE_HOME="$dir/cache" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state")
  launch
  expect_status 0
  saw_right_folder "$dir/cache/duskhall/run" "$dir/config/duskhall/settings.ini" "from XDG_CONFIG_HOME"
  local logs=("$dir/state/duskhall/"*.log) used=("$home"/* "$home"/.[!.]*)
  [ -e "${logs[0]}" ] || fail "no log under XDG_STATE_HOME"
  [ ! -e "${used[0]}" ] && [ ! -e "${used[1]}" ] || fail "the home folder was used: ${used[*]}"
  # Relative values are not XDG folders; the home's are used.
  extra_env=(XDG_CACHE_HOME=cache XDG_CONFIG_HOME=config XDG_STATE_HOME=state)
  launch
  saw_right_folder "$run" "$home/.config/duskhall/settings.ini" shipped
  # The same run folder with the settings elsewhere now: its settings link follows them.
  extra_env=(XDG_CONFIG_HOME="$dir/config")
  launch
  saw_right_folder "$run" "$dir/config/duskhall/settings.ini" "from XDG_CONFIG_HOME"
}

row_upgrade() {
  fresh upgrade
  echo "old" >"$data/old.obj"
  launch
  has_text "$report" $'\nl old.obj ' || fail "the first install's entry was not linked"
  rm "$data/old.obj"
  echo "new" >"$data/new.obj"
  : >"$report"
  launch
  expect_status 0
  has_text "$report" $'\nl old.obj' && fail "the removed entry is still linked"
  has_line "$report" "l new.obj $data/new.obj" || fail "the added entry is not linked"
  [ -e "$home/.cache/duskhall/run.set-aside" ] && fail "an upgrade set the folder aside"
}

row_two_starts_at_once() {
  fresh two-starts-at-once
  mkdir -p "$home/.cache/duskhall" "$dir/elsewhere"
  ln -s "$dir/elsewhere" "$run"
  launch & launch
  wait
  [ "$(count_lines "$report" "folder ")" -eq 2 ] || fail "not both games ran: $(text_of "$report")"
  local line
  while IFS= read -r line; do
    [[ $line == "folder "* ]] || continue
    [ "${line#folder }" = "$run" ] || [ "${line#folder }" = "$home/.cache/duskhall/run.set-aside" ] ||
      fail "a game ran in ${line#folder }"
  done <"$report"
  [ "$(count_lines "$report" "l ")" -eq 8 ] || fail "a game did not see every link: $(text_of "$report")"
  local written=("$dir/elsewhere"/* "$dir/elsewhere"/.[!.]*)
  [ ! -e "${written[0]}" ] && [ ! -e "${written[1]}" ] || fail "something was written into the linked folder"
}

row_arguments() {
  fresh arguments
  local usage="usage: duskhall [--help | --version]"
  launch --help
  expect_status 0
  has_line "$dir/out" "$usage" || fail "--help: $(text_of "$dir/out")"
  launch --version
  expect_status 0
  [[ $(text_of "$dir/out") =~ ^duskhall\ [0-9][0-9.]*$ ]] || fail "--version: $(text_of "$dir/out")"
  local args
  for args in --fullscreen -x "" "--help --version" "--version now"; do
    # Split on the blank: a row of one or two arguments.
    # shellcheck disable=SC2086
    if [ -z "$args" ]; then launch ""; else launch $args; fi
    expect_status 2
    has_line "$dir/err" "$usage" || fail "'$args': no usage line: $(text_of "$dir/err")"
  done
  [ -e "$report" ] && fail "the game was started with an argument"
  [ -e "$home/.cache" ] && fail "an argument answered still made the run folder"
}

row_fatal_error_without_terminal() {
  fresh fatal-error-without-terminal
  extra_env=(STANDIN=fatal)
  launch
  expect_status 255
  local logs=("$home/.local/state/duskhall/"*.log) message="Failed to compile shader assets/shaders/scene.frag:"
  has_line "${logs[0]}" "$message" || fail "the log lacks the message: $(text_of "${logs[0]}")"
  local first=""
  [ -e "$dialogs" ] && read -r first <"$dialogs"
  [ "$first" = zenity ] || fail "no dialog: $(text_of "$dialogs")"
  has_line "$dialogs" "--error" || fail "not an error dialog"
  has_line "$dialogs" "$message" || fail "the dialog lacks the message"
  has_text "$dialogs" "Press ENTER" && fail "the dialog asks for ENTER"
  has_text "$dialogs" "${logs[0]}" || fail "the dialog does not name the log"
  # Without any dialog tool the log is left and the status stays.
  rm -f "$dialogs"
  dialog_path="$scratch/no-dialogs"
  launch
  dialog_path="$scratch/dialog-bin"
  expect_status 255
  [ -e "$dialogs" ] && fail "a dialog tool was found where there is none"
  logs=("$home/.local/state/duskhall/"*.log)
  [ ${#logs[@]} -eq 2 ] || fail "the second run left no log"
  # Each tool as the only one there.
  local tool
  for tool in kdialog xmessage; do
    rm -f "$dialogs"
    dialog_path="$scratch/only-$tool"
    launch
    dialog_path="$scratch/dialog-bin"
    first=""
    [ -e "$dialogs" ] && read -r first <"$dialogs"
    [ "$first" = "$tool" ] || fail "$tool was not used"
  done
}

row_no_sound_device() {
  fresh no-sound-device
  extra_env=(STANDIN=nosound)
  launch
  expect_status 0
  [ "$(count_lines "$report" "sound ")" -eq 2 ] && has_line "$report" "sound null" ||
    fail "not started again with the null back end: $(text_of "$report")"
  has_text "$dir/err" "without sound" || fail "no notice on standard error"
  # The notice's dialog does not hold up the game; it comes up beside it, so it may
  # still be on its way.
  local tries
  for ((tries = 0; tries < 1000; tries++)); do has_text "$dialogs" "--- end" && break; sleep 0.01; done
  has_line "$dialogs" "--info" && has_text "$dialogs" "without sound" || fail "no notice dialog: $(text_of "$dialogs")"
  # Told to use the null back end and still failing, it is not started a third time.
  : >"$report"
  extra_env=(STANDIN=nosound ALSOFT_DRIVERS=null)
  launch
  [ "$(count_lines "$report" "sound ")" -eq 1 ] || fail "started again though the null back end was asked for"
}

row_last_runs_kept() {
  fresh last-runs-kept
  local state="$home/.local/state/duskhall" i
  mkdir -p "$state"
  for i in 1 2 3 4 5 6; do echo "run $i" >"$state/20260101-00000$i-000000000-1$i.log"; done
  launch
  local logs=("$state"/*.log)
  [ ${#logs[@]} -eq 5 ] || fail "${#logs[@]} logs kept, expected 5: ${logs[*]}"
  [ ! -e "$state/20260101-000001-000000000-11.log" ] && [ ! -e "$state/20260101-000002-000000000-12.log" ] &&
    [ -e "$state/20260101-000003-000000000-13.log" ] || fail "not the newest runs kept: ${logs[*]}"
  has_line "${logs[4]}" "the game ran" || fail "this run's log is not the newest: ${logs[*]}"
}

# Every row at once: each has its own tree, and none waits on another.
for r in row_first_start row_run_folder_is_a_link row_real_folder_where_a_link_belongs row_read_only_run_folder \
         row_unusable_cache_folder row_xdg_folders row_upgrade row_two_starts_at_once row_arguments \
         row_fatal_error_without_terminal row_no_sound_device row_last_runs_kept; do
  "$r" &
done
wait
if [ -s "$scratch/failures" ]; then
  echo "$(count_lines "$scratch/failures" FAIL) failures"
  exit 1
fi
echo "launcher test passed"
