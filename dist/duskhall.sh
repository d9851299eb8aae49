#!/bin/sh
# Starts an installed Duskhall: the command duskhall, with the game itself and its data
# in the folders the build was configured with (found from where this script lies, so
# any install prefix works).
#
# The game reads everything as assets/... from its working directory, the settings as
# assets/settings.ini, and the installed data folder may be read-only. So each player gets
# a run folder of their own, ${XDG_CACHE_HOME:-~/.cache}/duskhall/run, holding only
# assets/, whose entries are links: one to each installed entry except the settings, and
# assets/settings.ini to the player's own file,
# ${XDG_CONFIG_HOME:-~/.config}/duskhall/settings.ini (a copy of the shipped one on the
# first start); the player's gamepad mappings beside it, gamecontrollerdb.txt, are linked
# as assets/gamecontrollerdb.txt when there are any. The game starts in that folder.
#
# Nothing is ever written through that folder: one that is a link, or holds anything but
# those links, is set aside whole as run.set-aside (replacing the one set aside before)
# and built again; wrong links are replaced, stale ones removed, and nothing outside the
# run folder changes. Starts at the same time take turns at this (a lock on the cache
# folder). When the folder cannot be made right, the game runs from a private temporary
# folder built the same way and removed afterwards.
#
# The game's output goes into ${XDG_STATE_HOME:-~/.local/state}/duskhall/, one file per
# run, the last five kept, and on to the terminal as it comes, or to the desktop's log
# when the game ends.
# Started without a terminal (from a menu), the game's input is empty, so a fatal error
# ends it at once instead of waiting for an ENTER nobody can type, and its message is
# shown in a dialog. A game that found no sound device (its status 1, and the sound
# library's own message as its last line) is started once more with OpenAL Soft's null
# back end, and the player is told.
#
# Paths from the environment only name the folders opened; every one is quoted and ends
# the options of the command it is given to.
set -u
unset CDPATH

version='@DUSKHALL_VERSION@'
usage='usage: duskhall [--help | --version]'
keep_logs=5

log=""
say() {
    printf 'duskhall: %s\n' "$*" >&2
    [ -n "$log" ] && printf 'duskhall: %s\n' "$*" >>"$log"
    return 0
}

if [ $# -eq 1 ] && [ "$1" = --help ]; then
    printf '%s\n' "$usage" \
        "Starts Duskhall, a first-person puzzle game in a dark building." \
        "" \
        "  --help      show this text and exit" \
        "  --version   show the version and exit" \
        "" \
        "The player's settings: \${XDG_CONFIG_HOME:-~/.config}/duskhall/settings.ini" \
        "The last runs' output: \${XDG_STATE_HOME:-~/.local/state}/duskhall/" \
        "More in the manual page, duskhall(6)."
    exit 0
elif [ $# -eq 1 ] && [ "$1" = --version ]; then
    printf 'duskhall %s\n' "$version"
    exit 0
elif [ $# -gt 0 ]; then
    # The game itself takes no arguments; a second one after --help or --version is as
    # unknown as any other.
    case $1 in --help | --version) shift ;; esac
    printf 'duskhall: unknown argument: %s\n%s\n' "$1" "$usage" >&2
    exit 2
fi

# Where this script lies: the kernel finds the game and data from there, through any
# linked folders on the way; only a command that is itself a link needs reading.
case $0 in /*) self=$0 ;; *) self="$PWD/$0" ;; esac
[ -L "$self" ] && self=$(readlink -f -- "$self")
bindir=${self%/*}
game="@DUSKHALL_LAUNCHER_GAMEDIR@/duskhall"
# The data folder by its real name, so that the links read the same however the command
# was reached (cd -P here and back: a subshell would be one more process).
data=""
if cd -P -- "@DUSKHALL_LAUNCHER_DATADIR@/assets" 2>/dev/null; then
    data=$PWD
    # Back where we were started (nothing below depends on it, should that folder be gone).
    cd -- "$OLDPWD" 2>/dev/null || :
fi
if [ ! -x "$game" ] || [ -z "$data" ] || [ ! -d "$data" ]; then
    say "the game is not installed next to this command ($bindir)"
    exit 1
fi

# XDG base folders must be absolute; anything else is ignored, as the XDG rules say.
# Sets user_folder (no subshell: each one is a process, and a start makes few).
absolute() { case $1 in /*) return 0 ;; *) return 1 ;; esac }
user_folder() { # variable value, fallback below HOME
    if absolute "$1"; then
        user_folder=$1
    elif absolute "${HOME:-}"; then
        user_folder="$HOME/$2"
    else
        user_folder=""
        return 1
    fi
}

state=""
config=""
cache=""
user_folder "${XDG_STATE_HOME:-}" .local/state && state=$user_folder
user_folder "${XDG_CONFIG_HOME:-}" .config && config=$user_folder
user_folder "${XDG_CACHE_HOME:-}" .cache && cache=$user_folder
# On a first start the player's three folders and the run folder are made in one go, 0700
# as the XDG rules ask (a start makes few processes, and this saves three); where one
# cannot be made, its part below says so.
set --
for folder in "$state" "$config" "$cache"; do
    [ -n "$folder" ] && [ ! -d "$folder/duskhall" ] && set -- "$@" "$folder/duskhall"
done
if [ -n "$cache" ] && [ ! -e "$cache/duskhall/run" ] && [ ! -L "$cache/duskhall/run" ]; then
    set -- "$@" "$cache/duskhall/run" "$cache/duskhall/run/assets"
fi
# Each folder named gets the mode (the folders above them are the usual ones).
# shellcheck disable=SC2174
[ $# -eq 0 ] || mkdir -p -m 700 -- "$@" 2>/dev/null

# --- this run's log -----------------------------------------------------------------------
if [ -n "$state" ] &&
    { [ -d "$state/duskhall" ] || mkdir -p -- "$state/duskhall" 2>/dev/null; }; then
    # Named by the start time, so that the names sort as the runs came.
    now=$(date '+%Y%m%d-%H%M%S-%N %F %T %Z')
    candidate="$state/duskhall/${now%% *}-$$.log"
    # A name already there (a link above all) is never written through: noclobber
    # creates the file or fails.
    set -C
    if printf '# duskhall %s, started %s\n' "$version" "${now#* }" 2>/dev/null >"$candidate"; then
        log=$candidate
        set -- "$state/duskhall"/[0-9]*-*.log
        while [ $# -gt "$keep_logs" ]; do
            rm -f -- "$1"
            shift
        done
    fi
    set +C
fi

# --- the player's settings ----------------------------------------------------------------
settings="$data/settings.ini"
if [ -n "$config" ]; then
    mine="$config/duskhall/settings.ini"
    # Made once and never overwritten; a link the player put there is followed, never
    # replaced. Two first starts at once both try to make it: cp refuses to make a file
    # that appeared after it looked, and the one that lost the race takes the other's.
    if [ -e "$mine" ] || [ -L "$mine" ]; then
        settings=$mine
    elif { [ -d "$config/duskhall" ] || mkdir -p -- "$config/duskhall" 2>/dev/null; } &&
        { cp -- "$data/settings.ini" "$mine" 2>/dev/null || [ -e "$mine" ]; }; then
        # The installed copy may be read-only; the player's must not be.
        [ -w "$mine" ] || chmod u+w -- "$mine"
        settings=$mine
    else
        say "cannot make $mine; starting with the shipped settings"
    fi
else
    say "no home folder (HOME) for the settings; starting with the shipped settings"
fi

# The player's own gamepad mappings, when there are any, lie beside their settings.
mappings=""
if [ "$settings" != "$data/settings.ini" ] && [ -e "${settings%/*}/gamecontrollerdb.txt" ]; then
    mappings="${settings%/*}/gamecontrollerdb.txt"
fi

# --- the run folder -----------------------------------------------------------------------
# Makes DIR's links right: one per installed entry, the settings, none else; with check,
# only says whether they are. A link is right when it leads to the entry it stands for. A
# wrong one is replaced by one made beside it and renamed over it, so a game starting
# meanwhile never finds the name missing; the missing ones are made by one ln, the stale
# ones removed by one rm (a start makes few processes).
link_entries() { # dir [check]
    into="$1/assets"
    check=${2:-}
    # Every link is named as its target is: the player's files take the installed ones'
    # places by their names.
    set --
    for entry in "$data"/*; do
        case ${entry##*/} in
        settings.ini) continue ;;
        gamecontrollerdb.txt) [ -n "$mappings" ] && continue ;;
        esac
        set -- "$@" "$entry"
    done
    set -- "$@" "$settings" ${mappings:+"$mappings"}
    # Each target in turn leaves the front of the list; a missing link's target goes to
    # its back, so that the list ends as the links to make.
    left=$#
    while [ "$left" -gt 0 ]; do
        target=$1
        shift
        left=$((left - 1))
        link="$into/${target##*/}"
        # -ef is in dash, bash and busybox sh, and in POSIX since 2024.
        # shellcheck disable=SC3013
        [ -L "$link" ] && [ "$link" -ef "$target" ] && continue
        [ -z "$check" ] || return 1
        if [ -e "$link" ] || [ -L "$link" ]; then
            ln -sfn -- "$target" "$link.new" 2>/dev/null && mv -fT -- "$link.new" "$link" 2>/dev/null || return 1
        else
            set -- "$@" "$target"
        fi
    done
    [ $# -eq 0 ] || ln -s -- "$@" "$into/" 2>/dev/null || return 1
    # Links to entries that are no longer installed.
    set --
    for link in "$into"/* "$into"/.[!.]* "$into"/..?*; do
        [ -L "$link" ] || continue
        name=${link##*/}
        case $name in
        settings.ini) continue ;;
        gamecontrollerdb.txt) [ -n "$mappings" ] && continue ;;
        esac
        [ -e "$data/$name" ] || [ -L "$data/$name" ] && continue
        [ -z "$check" ] || return 1
        set -- "$@" "$link"
    done
    [ $# -eq 0 ] || rm -f -- "$@" 2>/dev/null
}

# Whether DIR holds nothing but assets/ with links in it; anything else there is not ours
# to write into.
holds_only_links() { # dir
    [ -d "$1" ] && [ ! -L "$1" ] && [ -d "$1/assets" ] && [ ! -L "$1/assets" ] || return 1
    for entry in "$1"/* "$1"/.[!.]* "$1"/..?*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        [ "$entry" = "$1/assets" ] || return 1
    done
    for entry in "$1/assets"/* "$1/assets"/.[!.]* "$1/assets"/..?*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        [ -L "$entry" ] || return 1
    done
}

# Makes DIR with its assets/ and links (a start in turn with us may have made the folders).
build_folder() { # dir
    # shellcheck disable=SC2174
    mkdir -p -m 700 -- "$1" "$1/assets" 2>/dev/null && link_entries "$1"
}

# A tree set aside may hold read-only folders; rm needs to write into them. find does not
# follow links, so only the set-aside tree's own folders are touched.
remove_tree() { # path
    if [ -d "$1" ] && [ ! -L "$1" ]; then
        find "$1" -type d ! -perm -u+wx -exec chmod u+wx {} + 2>/dev/null
    fi
    rm -rf -- "$1" 2>/dev/null
    [ ! -e "$1" ] && [ ! -L "$1" ]
}

prepare_run_folder() { # cache folder; sets folder
    base="$1/duskhall"
    run="$base/run"
    { [ -d "$base" ] || mkdir -p -- "$base" 2>/dev/null; } && [ -w "$base" ] || return 1
    # Most starts find the folder right and only read it; a start that repairs it never
    # makes a right folder wrong on the way, so only repairs take turns.
    if holds_only_links "$run" && link_entries "$run" check; then
        folder=$run
        return 0
    fi
    if command -v flock >/dev/null 2>&1 && [ -r "$base" ] && command exec 9<"$base"; then
        flock -w 60 9
    fi
    if holds_only_links "$run" && link_entries "$run"; then
        folder=$run
    else
        if [ -e "$run" ] || [ -L "$run" ]; then
            say "the run folder $run held something that is not its own; set aside as run.set-aside and made again"
            remove_tree "$base/run.set-aside" && mv -fT -- "$run" "$base/run.set-aside" 2>/dev/null
        fi
        if [ ! -e "$run" ] && [ ! -L "$run" ] && build_folder "$run"; then
            folder=$run
        fi
    fi
    # Closing the folder ends the lock.
    exec 9<&-
    [ -n "$folder" ]
}

folder=""
private=""
cleanup() { [ -n "$private" ] && remove_tree "$private"; }
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

if [ -n "$cache" ] && prepare_run_folder "$cache"; then
    :
elif private=$(mktemp -d "${TMPDIR:-/tmp}/duskhall-run.XXXXXX" 2>/dev/null) &&
    # By its full name: the game is started from inside it, and it is removed at the end.
    case $private in /*) ;; *) private="$PWD/$private" ;; esac &&
    mkdir -- "$private/assets" 2>/dev/null && link_entries "$private"; then
    say "no usable run folder under ${cache:-the cache folder}; running from $private"
    folder=$private
else
    # Without any folder to write, the game still starts, from the installed data, with
    # the shipped settings (a private folder half made is still removed at the end).
    say "cannot make a run folder; starting with the shipped settings"
    folder=${data%/*}
fi

# --- running the game -----------------------------------------------------------------------
terminal=false
if [ -t 1 ] || [ -t 2 ]; then terminal=true; fi

# Runs the game in the run folder; its output goes into the log, and on to our standard
# output: as it comes at a terminal, after the game ends without one (nobody reads it as
# it comes, and that saves three processes a start). Sets status.
run_game() {
    if $terminal && true <&0 2>/dev/null; then
        exec 5<&0
    else
        exec 5</dev/null
    fi
    if true >&1 2>/dev/null; then exec 4>&1; else exec 4>/dev/null; fi
    if [ -n "$log" ]; then
        printf '# run folder %s%s\n' "$folder" "${ALSOFT_DRIVERS:+, ALSOFT_DRIVERS=$ALSOFT_DRIVERS}" >>"$log"
        if $terminal; then
            status=$({ { (cd -- "$folder" && exec "$game" <&5 3>&- 4>&- 5<&-) 2>&1
                         printf '%s\n' $? >&3; } | tee -p -a -- "$log" >&4 3>&- 5<&-; } 3>&1)
        else
            # In this shell, which has nothing left to do in its own folder: a subshell
            # would be one more process.
            if cd -- "$folder"; then
                "$game" <&5 4>&- 5<&- >>"$log" 2>&1
                status=$?
            else
                status=127
            fi
        fi
    else
        (cd -- "$folder" && exec "$game" <&5 4>&- 5<&-) >&4
        status=$?
    fi
    exec 4>&- 5<&-
}

# Shows TEXT with whichever dialog tool the desktop has; KIND is error or info.
dialog() { # kind text
    [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || return 1
    case ${XDG_CURRENT_DESKTOP:-} in
    *KDE*) tools="kdialog zenity xmessage" ;;
    *) tools="zenity kdialog xmessage" ;;
    esac
    for tool in $tools; do
        command -v "$tool" >/dev/null 2>&1 || continue
        case $tool in
        zenity) zenity "--$1" --no-markup --title=Duskhall --text="$2" ;;
        kdialog)
            if [ "$1" = error ]; then kdialog --title Duskhall --error "$2"; else kdialog --title Duskhall --msgbox "$2"; fi ;;
        xmessage) printf '%s\n' "$2" | xmessage -center -title Duskhall -buttons OK:0 -default OK -file - ;;
        esac
        return 0
    done
    return 1
}

log_note() { [ -n "$log" ] && printf '\nThe output of this run is kept in %s.' "$log"; }

# The game's own lines of this run, read from the log on standard input: those after its
# last "# run folder" line, without the prompt the game printed for a terminal or our own
# lines, the last 15 of them.
last_lines() {
    lines=""
    count=0
    while IFS= read -r line || [ -n "$line" ]; do
        case $line in
        "# run folder "*)
            lines=""
            count=0
            continue ;;
        "Press ENTER to close this window." | "duskhall: "*) continue ;;
        esac
        lines="$lines$line
"
        count=$((count + 1))
        [ "$count" -gt 15 ] && lines=${lines#*"
"}
    done
    printf '%s' "${lines%"
"}"
}

# Whether the game's last line in the log is the sound library's own failure to start:
# only then was its status 1 a missing sound device (a window killed by the window
# manager ends with 1 too, and must not come back silent). Without a log, nobody knows.
sound_failed() {
    [ -n "$log" ] || return 1
    lines=$(tail -n 100 -- "$log" 2>/dev/null | last_lines)
    case ${lines##*"
"} in
    "There was an error opening the ALC device" | "There was an error creating an ALC context" | \
        "Could not change the current ALC context") return 0 ;;
    esac
    return 1
}

run_game
if [ "$status" -eq 1 ] && [ "${ALSOFT_DRIVERS:-}" != null ] && sound_failed; then
    notice="No sound device could be opened; Duskhall starts again without sound."
    say "$notice"
    $terminal || dialog info "$notice$(log_note)" >/dev/null 2>&1 </dev/null &
    ALSOFT_DRIVERS=null
    export ALSOFT_DRIVERS
    run_game
fi
# shellcheck disable=SC3013
if ! $terminal && [ -n "$log" ] && true >&1 2>/dev/null && ! [ /dev/stdout -ef /dev/null ]; then
    cat -- "$log" 2>/dev/null
fi

if [ "$status" -ne 0 ] && ! $terminal; then
    message=""
    # Only the log's end is read: a game that wrote a great deal is still shown at once.
    [ -n "$log" ] && message=$(tail -n 100 -- "$log" 2>/dev/null | last_lines)
    text="Duskhall ended with an error (status $status)."
    [ -n "$message" ] && text="$text

$message"
    # The game names its files as it opens them, from the run folder; the player needs
    # the real ones.
    case $message in *assets/*)
        text="$text

Files named assets/... are in $data; assets/settings.ini is $settings." ;;
    esac
    dialog error "$text
$(log_note)" >/dev/null 2>&1 </dev/null ||
        say "ended with status $status${log:+; the output is kept in $log}"
fi
exit "$status"
