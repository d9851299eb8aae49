#!/usr/bin/env bash
# Packs the built game as the Debian package, under a umask that leaves folders
# group-writable (as many desktop users have), and checks what a distribution checks:
# every folder 0755, the copyright file in Debian's machine-readable format with the
# MIT text and the font's Apache-2.0 text beside it, the changelog compressed without a time stamp and naming this
# version, the section-6 manual page reading without warnings, lintian's overrides, a
# Maintainer with an address, the dialog tools recommended, and the game built with
# Debian's hardening flags (full RELRO and fortified functions). The install target
# installs the same documents.
set -u
build=$1
# ON when the build was made with the hardening flags; a sanitizer build never is.
hardened=${2:-ON}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(umask 002 && cpack -G DEB -B "$scratch/out" --config "$build/CPackConfig.cmake") >"$scratch/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$scratch/cpack.log")"
deb=$(ls "$scratch/out/"*.deb)
echo "packed $(basename "$deb")"

# --- the control fields ------------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
version=$(field Version)
field Maintainer | grep -qE '^[^<>]+ <[^<> @]+@[^<> ]+>$' || fail "Maintainer without an address: $(field Maintainer)"
field Recommends | grep -q zenity || fail "no dialog tool recommended: $(field Recommends)"
[ "$(field Section)" = games ] || fail "Section $(field Section)"

# --- folders ---------------------------------------------------------------------------------
others=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print $1, $6}')
[ -z "$others" ] || fail "folders that are not 0755:
$others"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
doc="$root/usr/share/doc/duskhall"

# --- copyright -------------------------------------------------------------------------------
copyright="$doc/copyright"
[ -f "$copyright" ] || fail "no copyright file"
head -n 1 "$copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "the copyright file is not in Debian's format: $(head -n 1 "$copyright")"
grep -qx "Files: \*" "$copyright" && grep -qx "License: Expat" "$copyright" || fail "our files' licence is not stated"
grep -qx "Files: assets/gui/Roboto-Regular.ttf" "$copyright" || fail "the font has no paragraph"
grep -qx " Permission is hereby granted, free of charge, to any person obtaining a copy" "$copyright" ||
  fail "no MIT text"
grep -q "/usr/share/common-licenses/Apache-2.0" "$copyright" || fail "the Apache licence's Debian copy is not named"
grep -q "TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION" "$doc/Apache-2.0" ||
  fail "the Apache licence's text is not beside the copyright file"
# Every paragraph's continuation lines are indented; a blank line only between paragraphs.
bad=$(awk 'NF && !/^[ A-Za-z-]+:/ && !/^ /' "$copyright" | head -n 3)
[ -z "$bad" ] || fail "lines that are neither fields nor continuations: $bad"

# --- changelog -------------------------------------------------------------------------------
changelog="$doc/changelog.gz"
[ -f "$changelog" ] || fail "no changelog.gz"
gzip -t "$changelog" || fail "changelog.gz is not gzip"
[ "$(od -An -tu4 -j4 -N4 "$changelog" | tr -d ' ')" = 0 ] || fail "changelog.gz carries a time stamp"
gzip -dc "$changelog" >"$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's newest entry is not $version"
dpkg-parsechangelog -l "$scratch/changelog" -S Maintainer | grep -qF "$(field Maintainer)" ||
  fail "the changelog is not signed by the Maintainer"

# --- manual page -----------------------------------------------------------------------------
man="$root/usr/share/man/man6/duskhall.6.gz"
[ -f "$man" ] || fail "no manual page in section 6"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$man" 2>&1 >"$scratch/man.txt")
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
for section in NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT "EXIT STATUS"; do
  grep -qx "$section" "$scratch/man.txt" || fail "the manual page has no $section"
done
grep -q "settings.ini" "$scratch/man.txt" && grep -q "XDG_CONFIG_HOME" "$scratch/man.txt" ||
  fail "the manual page does not say where the settings live"

# --- lintian's overrides and the hardening ----------------------------------------------------
overrides="$root/usr/share/lintian/overrides/duskhall"
[ -f "$overrides" ] || fail "no lintian overrides"
# Every override says why, in a comment above it.
awk '/^duskhall:/ && prev !~ /^#/ {exit 1} {prev=$0}' "$overrides" || fail "an override without its reason"
game=$(find "$root/usr/lib" -type f -name duskhall)
if [ "$hardened" = ON ]; then
  readelf -d "$game" | grep -q "BIND_NOW\|FLAGS.*NOW" || fail "the game is not linked with -z now"
  readelf -lW "$game" | grep -q GNU_RELRO || fail "the game has no RELRO segment"
  readelf --dyn-syms -W "$game" | grep -q "__[a-z_]*_chk" || fail "the game uses no fortified functions"
fi

# --- the install target's documents ------------------------------------------------------------
(umask 002 && cmake --install "$build" --prefix "$scratch/prefix") >"$scratch/install.log" 2>&1 ||
  fail "install: $(cat "$scratch/install.log")"
cmp -s "$scratch/prefix/share/doc/duskhall/copyright" "$copyright" || fail "the install's copyright differs"
cmp -s "$scratch/prefix/share/doc/duskhall/changelog.gz" "$changelog" || fail "the install's changelog differs"
cmp -s "$scratch/prefix/share/doc/duskhall/Apache-2.0" "$doc/Apache-2.0" || fail "the install's Apache-2.0 differs"
cmp -s "$scratch/prefix/share/man/man6/duskhall.6.gz" "$man" || fail "the install's manual page differs"
loose=$(find "$scratch/prefix" -type d ! -perm 755 | head -n 3)
[ -z "$loose" ] || fail "the install made folders that are not 0755: $loose"
[ -e "$scratch/prefix/share/lintian" ] && fail "the install carries lintian's overrides"
echo "package test passed"
