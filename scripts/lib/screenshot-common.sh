# Shared set-up of the screenshot scripts; sourced, not run. Expects "$1" (optional build
# folder) from the script's own arguments. Sets root, build, program, work (a temporary
# folder removed on exit, with empty drive_c/Windows and drive_d in it) and port (a free
# loopback port for the script's own server).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
program="$build/app/sonivo-helper"
[ -x "$program" ] || { echo "build the tool first: $program missing" >&2; exit 1; }

work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/drive_c/Windows" "$work/drive_d"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

# The browser boxes' sandbox refuses to start as root.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1

# What every shot does first under the virtual X server, sourced by it once it has exported
# the hosts it serves (SONIVO_COMMUNITY_HOST, SONIVO_MAKER_SITE_HOST): the drives in the
# work folder, no player, no GPU; starts the program (program_pid) and defines
# find_window, which waits for a visible window whose name holds "$1" and prints its id,
# and click_resolve, which presses 一键解析 in the main window "$1" and lets the resolve end.
cat > "$work/start-program.sh" <<START
export SONIVO_PLAYER_HOST=127.0.0.1:9 SONIVO_DRIVE_C="$work/drive_c" SONIVO_DRIVE_D="$work/drive_d"
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
"$program" >"$work/program.log" 2>&1 &
program_pid=\$!
find_window() {
  for i in \$(seq 1 100); do
    id=\$(xdotool search --onlyvisible --name "\$1" 2>/dev/null | head -1 || true)
    [ -n "\$id" ] && { echo "\$id"; return; }
    sleep 0.2
  done
  echo "no window named \$1" >&2; cat "$work/program.log" >&2; exit 1
}
# Client coordinates: 选择夹1 starts 152 pixels down; 一键解析 sits at (383, 32) on its
# first page.
click_resolve() {
  xdotool mousemove --window "\$1" 420 196 click 1
  sleep 1
}
START
