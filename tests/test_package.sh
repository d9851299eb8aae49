#!/usr/bin/env bash
# Packs the built game as the README says (cpack -G DEB), under a umask that leaves folders
# group-writable (as many desktop users have), and checks what a distribution checks:
#
#   - three packages: duskhall (the program), duskhall-data (Architecture: all) and
#     duskhall-dbgsym (the game's debug information, by its build ID), their fields and
#     their dependencies on each other; every folder 0755;
#   - Debian's games layout; the data package holds assets/ as the repository has it, but
#     the font as a link to fonts-roboto-unhinted's file, and depends on that package;
#   - no lintian overrides anywhere;
#   - one version everywhere: the metainfo's newest release, both changelogs, the
#     manual page, `duskhall --version` and the three packages;
#   - the copyright file in Debian's machine-readable format, the changelog compressed
#     without a time stamp, the section-6 manual page reading without warnings and
#     listing every key and button of the README's Controls table;
#   - the game stripped (no .comment either) and built with Debian's hardening flags.
#
# Then the install target: building only the game makes its documents (as ./play
# builds), and `cmake --install` puts them in place, with a copy of the font.
set -u
build=$1
# ON when the build was made with the hardening flags; a sanitizer build never is.
hardened=${2:-ON}
source=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(umask 002 && cd "$build" && cpack -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$scratch/cpack.log")"
version=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$source/dist/io.github.duskhall.Duskhall.metainfo.xml" | head -n 1)
arch=$(dpkg --print-architecture)
program="$scratch/out/duskhall_${version}_${arch}.deb"
data="$scratch/out/duskhall-data_${version}_all.deb"
dbgsym="$scratch/out/duskhall-dbgsym_${version}_${arch}.ddeb"
made=$(cd "$scratch/out" && ls -- *.deb *.ddeb 2>/dev/null | sort | tr '\n' ' ')
expected=$(printf '%s\n' "$program" "$data" "$dbgsym" | xargs -n 1 basename | sort | tr '\n' ' ')
[ "$made" = "$expected" ] || fail "cpack made $made, expected $expected"
echo "packed $made"

# --- the control fields ------------------------------------------------------------------------
field() { dpkg-deb -f "$1" "$2"; }
for deb in "$program" "$data" "$dbgsym"; do
  [ "$(field "$deb" Version)" = "$version" ] || fail "$(basename "$deb") has Version $(field "$deb" Version)"
  field "$deb" Maintainer | grep -qE '^[^<>]+ <[^<> @]+@[^<> ]+>$' ||
    fail "$(basename "$deb"): Maintainer without an address: $(field "$deb" Maintainer)"
done
[ "$(field "$program" Section)" = games ] && [ "$(field "$data" Section)" = games ] || fail "a package outside games"
[ "$(field "$program" Architecture)" = "$arch" ] || fail "duskhall is $(field "$program" Architecture)"
[ "$(field "$data" Architecture)" = all ] || fail "duskhall-data is $(field "$data" Architecture), not all"
field "$program" Depends | grep -qF "duskhall-data (= $version)" || fail "duskhall does not depend on its data: $(field "$program" Depends)"
field "$program" Depends | grep -q "libglfw3" || fail "duskhall does not depend on the libraries it links: $(field "$program" Depends)"
field "$program" Recommends | grep -q zenity || fail "no dialog tool recommended: $(field "$program" Recommends)"
field "$data" Depends | grep -qw "fonts-roboto-unhinted" || fail "duskhall-data does not depend on the font: $(field "$data" Depends)"
field "$dbgsym" Depends | grep -qxF "duskhall (= $version)" || fail "duskhall-dbgsym depends on $(field "$dbgsym" Depends)"
[ "$(field "$dbgsym" Auto-Built-Package)" = debug-symbols ] || fail "duskhall-dbgsym is not marked as debug symbols"

# --- folders, and the trees installed together -------------------------------------------------
root="$scratch/root"
for deb in "$program" "$data" "$dbgsym"; do
  others=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print $1, $6}')
  [ -z "$others" ] || fail "folders of $(basename "$deb") that are not 0755:
$others"
  dpkg-deb -c "$deb" | grep -q "lintian" && fail "$(basename "$deb") carries lintian overrides"
  # Each package's own md5sums name only its own files, by their paths in the package.
  dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./md5sums | awk '{print $2}' >"$scratch/sums"
  dpkg-deb -c "$deb" | awk '$1 ~ /^-/ {sub(/^\.\//, "", $6); print $6}' | sort | diff - <(sort "$scratch/sums") >/dev/null ||
    fail "the md5sums of $(basename "$deb") do not list its files"
  dpkg-deb -x "$deb" "$root"
done
games="$root/usr/games/duskhall"
game="$root/usr/lib/games/duskhall/duskhall"
assets="$root/usr/share/games/duskhall/assets"
[ -x "$games" ] && [ -x "$game" ] && [ -f "$assets/settings.ini" ] || fail "not in Debian's games layout: $(cd "$root" && find . -maxdepth 3)"
[ -e "$root/usr/bin" ] || [ -e "$root/usr/share/duskhall" ] && fail "the packages install outside the games layout"
dpkg-deb -c "$program" | grep -q "/usr/share/games/" && fail "duskhall carries the data"
dpkg-deb -c "$data" | grep -q "/usr/lib/\|/usr/games/" && fail "duskhall-data carries the program"

# --- the font, and the rest of the data ----------------------------------------------------------
font="$assets/gui/Roboto-Regular.ttf"
[ -L "$font" ] || fail "the package's font is not a link"
target=$(readlink "$font")
case $target in /*) fail "the font's link is absolute: $target" ;; esac
resolved=$(realpath -m "$(dirname "$font")/$target")
[ "${resolved#"$root"}" = /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf ] ||
  fail "the font links to ${resolved#"$root"}"
diff -r --exclude=Roboto-Regular.ttf "$source/assets" "$assets" >/dev/null || fail "the packaged data differs from assets/"

# --- one version ---------------------------------------------------------------------------------
doc="$root/usr/share/doc/duskhall"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/io.github.duskhall.Duskhall.metainfo.xml" ||
  fail "the packaged metainfo's newest release is not $version"
for folder in duskhall duskhall-data; do
  changelog="$root/usr/share/doc/$folder/changelog.gz"
  [ -f "$changelog" ] || fail "no changelog.gz in $folder"
  [ "$(od -An -tu4 -j4 -N4 "$changelog" | tr -d ' ')" = 0 ] || fail "the changelog.gz of $folder carries a time stamp"
  gzip -dc "$changelog" >"$scratch/changelog" || fail "the changelog.gz of $folder is not gzip"
  [ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
    fail "the newest entry of the changelog of $folder is not $version"
  dpkg-parsechangelog -l "$scratch/changelog" -S Maintainer | grep -qF "$(field "$program" Maintainer)" ||
    fail "the changelog of $folder is not signed by the Maintainer"
  cmp -s "$root/usr/share/doc/$folder/copyright" "$doc/copyright" || fail "the packages' copyright files differ"
done
[ "$("$games" --version)" = "duskhall $version" ] || fail "duskhall --version says $("$games" --version)"
man="$root/usr/share/man/man6/duskhall.6.gz"
gzip -dc "$man" | grep -q "^\.TH DUSKHALL 6 .*\"Duskhall $version\"" || fail "the manual page is not of version $version"
[ -L "$root/usr/share/doc/duskhall-dbgsym" ] && [ "$(readlink "$root/usr/share/doc/duskhall-dbgsym")" = duskhall ] ||
  fail "duskhall-dbgsym's documents are not a link to duskhall's"

# --- copyright -------------------------------------------------------------------------------
copyright="$doc/copyright"
head -n 1 "$copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "the copyright file is not in Debian's format: $(head -n 1 "$copyright")"
grep -qx "Files: \*" "$copyright" && grep -qx "License: Expat" "$copyright" || fail "our files' licence is not stated"
grep -qx "Files: assets/gui/Roboto-Regular.ttf" "$copyright" || fail "the font has no paragraph"
grep -qx " Permission is hereby granted, free of charge, to any person obtaining a copy" "$copyright" ||
  fail "no MIT text"
grep -q "/usr/share/common-licenses/Apache-2.0" "$copyright" || fail "the Apache licence's Debian copy is not named"
# Every paragraph's continuation lines are indented; a blank line only between paragraphs.
bad=$(awk 'NF && !/^[ A-Za-z-]+:/ && !/^ /' "$copyright" | head -n 3)
[ -z "$bad" ] || fail "lines that are neither fields nor continuations: $bad"
[ -n "$(tail -n 1 "$copyright")" ] || fail "the copyright file ends in a blank line"

# --- manual page -----------------------------------------------------------------------------
# Wide enough that no name is broken across lines.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=400 man --warnings -E UTF-8 -l "$man" 2>&1 >"$scratch/man.txt")
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
for section in NAME SYNOPSIS DESCRIPTION CONTROLS FILES ENVIRONMENT "EXIT STATUS"; do
  grep -qx "$section" "$scratch/man.txt" || fail "the manual page has no $section"
done
grep -q "settings.ini" "$scratch/man.txt" && grep -q "XDG_CONFIG_HOME" "$scratch/man.txt" ||
  fail "the manual page does not say where the settings live"
grep -q "writes this file.*options view.*calibration" "$scratch/man.txt" || fail "the manual page does not say when the settings are written"
grep -q "renames that over the old one" "$scratch/man.txt" || fail "the manual page does not say how the settings are written"
grep -qF "/usr/share/games/duskhall/assets/" "$scratch/man.txt" || fail "the manual page does not name the packaged data folder"
# The folder as the page writes it, tilde and all.
# shellcheck disable=SC2088
grep -q "log folder" "$scratch/man.txt" && grep -qF "~/.local/state/duskhall/" "$scratch/man.txt" || fail "the manual page does not name the log folder"
# Every key and button of the README's Controls table, by the names before any remark.
controls=$(awk '/^## Controls/ {on=1; next} on && /^## / {exit} on && /^\| [^-|]/ && !/^\| Keyboard/' "$source/README.md")
[ -n "$controls" ] || fail "no Controls table in the README"
sed -n '/^CONTROLS$/,/^OPTIONS$/p' "$scratch/man.txt" >"$scratch/controls.txt"
while IFS='|' read -r _ keys pad _; do
  for name in $(printf '%s,%s\n' "$keys" "$pad" | sed 's/([^)]*)//g; s/ or / , /g; s/, */\n/g' |
                sed 's/^ *//; s/ *$//; s/^the //; s/^a press of the //; s/ (held)$//; s/ held.*//' |
                grep -v '^none$\|^held\|^$' | tr ' ' '_'); do
    name=${name//_/ }
    grep -qwF -- "$name" "$scratch/controls.txt" || fail "the manual page's CONTROLS do not name $name"
  done
done <<<"$controls"

# --- the packaged game -----------------------------------------------------------------------
readelf -SW "$game" | grep -q " \.debug_info\| \.symtab" && fail "the packaged game is not stripped"
readelf -SW "$game" | grep -q " \.comment " && fail "the packaged game has a .comment section"
build_id=$(readelf -n "$game" | sed -n 's/.*Build ID: *//p')
[ -n "$build_id" ] || fail "the game has no build ID"
[ "$(field "$dbgsym" Build-Ids)" = "$build_id" ] || fail "duskhall-dbgsym is for build $(field "$dbgsym" Build-Ids), the game is $build_id"
debug="$root/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
readelf -SW "$debug" 2>/dev/null | grep -q " \.debug_info" || fail "no debug information for the game at ${debug#"$root"}"
if [ "$hardened" = ON ]; then
  readelf -d "$game" | grep -q "BIND_NOW\|FLAGS.*NOW" || fail "the game is not linked with -z now"
  readelf -lW "$game" | grep -q GNU_RELRO || fail "the game has no RELRO segment"
  readelf --dyn-syms -W "$game" | grep -q "__[a-z_]*_chk" || fail "the game uses no fortified functions"
fi

# --- the install target ------------------------------------------------------------------------
# Building only the game, as ./play does, makes the documents an install needs.
staged="$build/dist/staging"
rm -f "$staged/changelog.gz" "$staged/duskhall.6.gz" "$staged/package/duskhall.6.gz"
cmake --build "$build" --target duskhall >"$scratch/build.log" 2>&1 || fail "building the game: $(cat "$scratch/build.log")"
prefix="$scratch/prefix"
(umask 002 && cmake --install "$build" --prefix "$prefix") >"$scratch/install.log" 2>&1 ||
  fail "install: $(cat "$scratch/install.log")"
cmp -s "$prefix/share/doc/duskhall/changelog.gz" "$doc/changelog.gz" || fail "the install's changelog differs"
gzip -dc "$prefix/share/man/man6/duskhall.6.gz" | grep -q "^\.TH DUSKHALL 6 .*\"Duskhall $version\"" ||
  fail "the install has no manual page of version $version"
grep -q "TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION" "$prefix/share/doc/duskhall/Apache-2.0" ||
  fail "the Apache licence's text is not beside the install's copyright file"
installed_font=$(find "$prefix" -path '*/assets/gui/Roboto-Regular.ttf')
[ -f "$installed_font" ] && [ ! -L "$installed_font" ] || fail "the install carries no copy of the font"
launcher=$(sed -n 's/^Exec=//p' "$prefix/share/applications/io.github.duskhall.Duskhall.desktop")
[ "$("$launcher" --version)" = "duskhall $version" ] || fail "the installed $launcher --version does not say $version"
loose=$(find "$prefix" -type d ! -perm 755 | head -n 3)
[ -z "$loose" ] || fail "the install made folders that are not 0755: $loose"
[ -e "$prefix/share/lintian" ] && fail "the install carries lintian's overrides"
echo "package test passed"
