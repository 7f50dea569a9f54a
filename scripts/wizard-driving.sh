# Sourced by the scripts that drive the program's windows on a Wine session's
# X display and take screenshots of them. Expects WINELOADER (from the session
# environment), bin (the folder of the programs and click_button.exe) and
# shots (the folder for the screenshots); open_screenshot_session sets all
# three for a script that runs a session of its own.
driving_dir=$(dirname "$(realpath "${BASH_SOURCE[0]}")")

driver_pids=()
stop_driver_programs() {
  for pid in "${driver_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}

# A window manager, so frames and titles show on the screenshots.
start_window_manager() {
  openbox >/dev/null 2>&1 &
  driver_pids+=($!)
  sleep 1
}

# shot NAME [DELAY]: waits DELAY seconds (default 1.5), saves the screen.
shot() {
  sleep "${2:-1.5}"
  import -window root "$shots/$1.png"
  echo "screenshot: $shots/$1.png"
}

# click WINDOW_TITLE BUTTON_CAPTION
click() { (cd "$bin" && "$WINELOADER" click_button.exe "$1" "$2"); }

# open_screenshot_session BUILD_DIR [OUT_DIR]: starts the build's Wine session
# with a window manager, the screenshots going to OUT_DIR (default
# BUILD_DIR/screenshots); both stop when the script exits.
open_screenshot_session() {
  build_dir=$(realpath "$1")
  bin="$build_dir/bin"
  shots=$(realpath -m "${2:-$build_dir/screenshots}")
  mkdir -p "$shots"
  "$driving_dir/wine-session.sh" start "$build_dir"
  trap close_screenshot_session EXIT
  # shellcheck source=/dev/null
  source "$build_dir/wine/session.env"
  start_window_manager
}
close_screenshot_session() {
  stop_driver_programs
  "$driving_dir/wine-session.sh" stop "$build_dir"
}
