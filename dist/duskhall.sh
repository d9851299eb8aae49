#!/bin/sh
# Starts an installed Duskhall: PREFIX/bin/duskhall, with the game itself in
# PREFIX/lib/duskhall and its data in PREFIX/share/duskhall/assets.
#
# The game reads everything as assets/... from its working directory, the settings as
# assets/settings.ini, and the installed data folder may be read-only. So each player gets
# a run folder of their own, ${XDG_CACHE_HOME:-~/.cache}/duskhall/run, whose assets/ links
# every installed entry except the settings, and whose assets/settings.ini links the
# player's own file, ${XDG_CONFIG_HOME:-~/.config}/duskhall/settings.ini (a copy of the
# shipped one on the first start). The player's gamepad mappings beside it,
# gamecontrollerdb.txt, are linked the same way when there are any. The game starts in
# that folder.
#
# The folders are found from where this script lies, so any install prefix works. Paths
# from the environment only name the folders opened; every one is quoted and ends the
# options of the command it is given to.
set -eu
unset CDPATH

say() { printf 'duskhall: %s\n' "$*" >&2; }

self=$(readlink -f -- "$0")
prefix=$(dirname -- "$(dirname -- "$self")")
data="$prefix/share/duskhall/assets"
game="$prefix/lib/duskhall/duskhall"

# XDG base folders must be absolute; anything else is ignored, as the XDG rules say.
absolute() { case $1 in /*) return 0 ;; *) return 1 ;; esac }
user_folder() { # variable value, fallback below HOME
    if absolute "$1"; then
        printf '%s\n' "$1"
    elif absolute "${HOME:-}"; then
        printf '%s\n' "$HOME/$2"
    else
        return 1
    fi
}

if [ ! -x "$game" ] || [ ! -d "$data" ]; then
    say "the game is not installed next to this launcher ($prefix)"
    exit 1
fi

# Without a home of its own to write to, the player still plays, with the shipped
# settings, from the installed data folder.
shipped_only() {
    say "$1; starting with the shipped settings"
    cd -- "$prefix/share/duskhall"
    exec "$game"
}

config=$(user_folder "${XDG_CONFIG_HOME:-}" .config) || shipped_only "no home folder (HOME) for the settings"
cache=$(user_folder "${XDG_CACHE_HOME:-}" .cache) || shipped_only "no home folder (HOME) for the run folder"
settings="$config/duskhall/settings.ini"
run="$cache/duskhall/run"

# The player's file is made once and never overwritten; a link the player put there is
# followed, never replaced.
if [ ! -e "$settings" ] && [ ! -L "$settings" ]; then
    if mkdir -p -- "$config/duskhall" && cp -- "$data/settings.ini" "$settings"; then
        # The installed copy may be read-only; the player's must not be.
        chmod u+w -- "$settings"
    else
        settings="$data/settings.ini"
    fi
fi

mkdir -p -- "$run/assets" 2>/dev/null || shipped_only "cannot make the run folder $run"
for entry in "$data"/*; do
    name=${entry##*/}
    [ "$name" = settings.ini ] && continue
    link="$run/assets/$name"
    # Links already right are left alone: a second game starting meanwhile never finds
    # one missing.
    [ "$(readlink -- "$link" || true)" = "$entry" ] && continue
    ln -sfn -- "$entry" "$link"
done
# Entries a newer version no longer installs.
for link in "$run/assets"/*; do
    if [ -L "$link" ] && [ ! -e "$link" ] && [ "${link##*/}" != settings.ini ]; then
        rm -f -- "$link"
    fi
done
[ "$(readlink -- "$run/assets/settings.ini" || true)" = "$settings" ] ||
    ln -sfn -- "$settings" "$run/assets/settings.ini"
# The player's own gamepad mappings, when there are any, lie beside their settings.
mappings="$config/duskhall/gamecontrollerdb.txt"
if [ -e "$mappings" ]; then
    [ "$(readlink -- "$run/assets/gamecontrollerdb.txt" || true)" = "$mappings" ] ||
        ln -sfn -- "$mappings" "$run/assets/gamecontrollerdb.txt"
fi

cd -- "$run"
exec "$game"
