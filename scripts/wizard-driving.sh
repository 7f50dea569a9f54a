# Sourced by the scripts that drive the installer's windows on a Wine session's
# X display and take screenshots of them. Expects WINELOADER (from the session
# environment), bin (the folder of install.exe and click_button.exe) and
# shots (the folder for the screenshots).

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
