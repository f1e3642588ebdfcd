# Sourced by the install tests: a temporary folder with a home and a runtime folder of its own
# (so that nothing reaches the user's default service address), removed on exit together with the
# tessarix-sim that start_sim started there.
work=$(mktemp -d)
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home"
mkdir -m 700 "$work/run"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
unset TESSARIX_SOCKET

start_sim() {  # program address -> returns once it listens there
  "$1" --listen "$2" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do
    grep -q "listening on" "$work/sim.out" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "tessarix-sim did not start: $(cat "$work/sim.out")" >&2
  exit 1
}
