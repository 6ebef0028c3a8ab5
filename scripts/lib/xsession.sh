# Shell helpers for running the program on a private X display with a window
# manager, as a user would see it. Source this file; call start_x_session first.

start_x_session() {
  local fd_file
  fd_file=$(mktemp)
  # Neither server keeps the caller's output open: a test runner waits for it.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$fd_file" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$fd_file")"
  # Programs started from here draw on this display, not off screen.
  export QT_QPA_PLATFORM=xcb
  rm -f "$fd_file"
  openbox >/dev/null 2>&1 &
  WM_PID=$!
  for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
}

stop_x_session() {
  kill "${WM_PID:-}" "${XVFB_PID:-}" 2>/dev/null || true
  wait "${WM_PID:-}" "${XVFB_PID:-}" 2>/dev/null || true
}

# Waits until a window whose title contains $1 is mapped; prints its id.
wait_for_window() {
  local id
  for _ in $(seq 200); do
    id=$(wmctrl -l | grep -F -- "$1" | awk '{print $1}' | head -n1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}
