# Shared by ./play and ./test: installs what the game needs on Debian 12, copies the
# font, and configures and builds a tree. Sourced, not run.

DUSKHALL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

DUSKHALL_PACKAGES=(
  build-essential cmake pkg-config
  libglfw3-dev libglew-dev libgl-dev libgl1-mesa-dri mesa-utils
  libopenal-dev libalut-dev libopenal1
  libfreetype-dev libstb-dev libinih-dev robin-map-dev libglm-dev libbullet-dev
  libgtest-dev libbenchmark-dev libtinyobjloader-dev
  fonts-roboto-unhinted
  xvfb xauth xdotool x11-utils imagemagick
  desktop-file-utils appstream man-db
  clang libclang-rt-dev libx11-dev
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for p in "${DUSKHALL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

copy_font() {
  local font=/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf
  local target="$DUSKHALL_ROOT/assets/gui/Roboto-Regular.ttf"
  if [ ! -f "$target" ] || ! cmp -s "$font" "$target"; then
    mkdir -p "$(dirname "$target")"
    cp "$font" "$target"
  fi
}

# build_tree DIR [cmake options...]; BUILD_TARGET, when set, builds only those targets
# (names separated by spaces).
build_tree() {
  local dir=$1; shift
  local targets=()
  read -ra targets <<<"${BUILD_TARGET:-}"
  cmake -S "$DUSKHALL_ROOT" -B "$DUSKHALL_ROOT/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$DUSKHALL_ROOT/$dir" -j2 ${targets[@]:+--target "${targets[@]}"}
}

# Starts a private X server and sets DISPLAY and XVFB_PID. Xvfb picks a free display
# number itself and writes it to us only once it accepts connections (-displayfd): a
# number chosen here from the lock files could be taken by another server between the
# check and the start (xvfb-run -a and other test runs pick numbers the same way), and a
# readiness probe would then succeed against that foreign server, which vanishes
# whenever its owner is done - in the middle of our tests. -noreset: by default the
# server resets whenever its last client leaves and refuses connections meanwhile, so a
# test starting just as the previous one ended could find no display.
start_virtual_display() {
  XVFB_PID=
  local dir number=
  dir=$(mktemp -d)
  mkfifo "$dir/display"
  Xvfb -displayfd 3 -noreset -screen 0 1920x1080x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
  XVFB_PID=$!
  # Ends with the number, or at end of file if the server dies first; a machine busy
  # enough to need a minute has not gone wrong yet.
  read -r -t 120 number <"$dir/display" || true
  rm -rf "$dir"
  if [ -z "$number" ]; then
    kill "$XVFB_PID" 2>/dev/null
    XVFB_PID=
    echo "Could not start a virtual display (Xvfb)." >&2
    return 1
  fi
  export DISPLAY=":$number"
}

stop_virtual_display() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  XVFB_PID=
}

# OpenAL Soft picks its back end from ALSOFT_DRIVERS; with no sound device anywhere the
# null back end lets the game start instead of ending for want of one.
select_sound_backend() {
  if [ -n "${ALSOFT_DRIVERS:-}" ]; then return; fi
  local runtime=${XDG_RUNTIME_DIR:-/run/user/$(id -u)}
  if ls /dev/snd/pcm* >/dev/null 2>&1 || [ -S "$runtime/pulse/native" ] || [ -S "$runtime/pipewire-0" ] \
     || [ -n "${PULSE_SERVER:-}" ]; then
    return
  fi
  export ALSOFT_DRIVERS=null
}
