# Sourced by the screenshot scripts: a virtual X display and a temporary working folder that
# are both removed when the script ends.
#   start_xvfb NAME WIDTHxHEIGHT
# Sets display (":N"), work and xvfb_pid; a script that starts the program sets program_pid,
# which the clean-up ends as well.
start_xvfb() {
  local name=$1 size=$2
  display=""
  for n in $(seq 90 110); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "$name: no free X display number" >&2; exit 1; }

  work=$(mktemp -d)
  xvfb_pid="" program_pid=""
  trap xvfb_cleanup EXIT

  Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp > "$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
}

xvfb_cleanup() {
  [ -z "$program_pid" ] || kill "$program_pid" 2> /dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2> /dev/null || true
  wait 2> /dev/null || true
  rm -rf "$work"
}
