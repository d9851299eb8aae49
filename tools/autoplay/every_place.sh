#!/usr/bin/env bash
# Plays `autoplay win` once for every combination of the places the level may choose for
# the key, the resistor and the elevator button, with all the batteries lying about (the
# most that can stand in the aiming ray's way). Each run gets a level file that keeps one
# place per item. From the repository root:
#   tools/autoplay/every_place.sh [autoplay options...]
# Prints one line per combination and exits non-zero if any run fails.
set -u
autoplay=${AUTOPLAY:-./build/tools/autoplay}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# keep_place SECTION INDEX < level > level: the section keeps only placement INDEX.
keep_place() {
  awk -v section="[$1]" -v index_="$2" '
    /^\[/ { inside = ($0 == section) }
    inside && /^(size|load)[ \t]*=/ { sub(/=.*/, "= 1"); print; next }
    inside && /^[0-9]+[ \t]*=/ {
      split($0, parts, "="); key = parts[1]; gsub(/[ \t]/, "", key)
      if (key == index_) { sub(/^[0-9]+/, "0"); print }
      next
    }
    { print }'
}

all_batteries() {
  awk '/^\[/ { inside = ($0 == "[Batteries]") }
       inside && /^load[ \t]*=/ { print "load = 7"; next }
       { print }'
}

failed=0
for key in 0 1 2; do
  for resistor in 0 1 2; do
    for button in 0 1 2; do
      level="$work/level-$key$resistor$button.ini"
      keep_place DoorKey "$key" < assets/positions.ini | keep_place StorageResistor "$resistor" \
        | keep_place FallenButton "$button" | all_batteries > "$level"
      if out=$("$autoplay" win --level "$level" "$@" 2>&1); then
        echo "key $key resistor $resistor button $button: $(echo "$out" | grep ' won' | awk '{print $1}') s"
      else
        echo "key $key resistor $resistor button $button: FAILED"
        echo "$out" | sed 's/^/    /'
        failed=1
      fi
    done
  done
done
exit $failed
