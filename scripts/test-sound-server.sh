#!/usr/bin/env bash
# A private PulseAudio daemon for the tests: its own folders under the given
# directory, no D-Bus, a null sink and a virtual microphone fed by that sink's
# monitor, so whatever a test plays into the sink is heard by the microphone.
#
#   test-sound-server.sh start DIR   starts it (replacing one left running there)
#                                    and prints the environment to eval
#   test-sound-server.sh stop DIR    stops it
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
case "$cmd" in
  start | stop) ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

sink=belvane_test_sink
mic=belvane_test_mic
runtime=$dir/runtime
# The socket lives in the owner-only runtime folder: the server takes clients
# without a cookie, so nobody else may reach it.
socket=$runtime/native
client_conf=$dir/client.conf
pid_file=$runtime/pid

# A Unix socket path holds at most 107 bytes.
if [ "${#socket}" -gt 100 ]; then
  echo "The folder $dir is too deep for the sound server's socket; choose a shorter one" >&2
  exit 1
fi

server_env() {
  export PULSE_RUNTIME_PATH=$runtime
  export PULSE_STATE_PATH=$dir/state
  export XDG_CONFIG_HOME=$dir/config
  export HOME=$dir/home
  export PULSE_SERVER=unix:$socket
  export PULSE_CLIENTCONFIG=$client_conf
  # No D-Bus at all: a bus address that leads nowhere, and no display through
  # which libdbus would launch a bus of its own.
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$dir/no-bus
  export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$dir/no-bus
  unset DISPLAY WAYLAND_DISPLAY
}

answers() {
  (server_env; pactl info >/dev/null 2>&1)
}

daemon_pid() {
  [ -f "$pid_file" ] || return 1
  local pid
  pid=$(tr -dc '0-9' <"$pid_file")
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && echo "$pid"
}

stop() {
  (server_env; pulseaudio --kill >/dev/null 2>&1) || true
  for _ in $(seq 1 50); do
    if ! answers && ! daemon_pid >/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  local pid
  if pid=$(daemon_pid); then
    kill -KILL "$pid" 2>/dev/null || true
  fi
  for _ in $(seq 1 20); do
    answers || return 0
    sleep 0.1
  done
  echo "The test sound server in $dir does not stop" >&2
  exit 1
}

start() {
  stop
  rm -f "$socket" "$pid_file"
  mkdir -p "$runtime" "$dir/state" "$dir/config/pulse" "$dir/home"
  chmod 700 "$runtime" "$dir/state" "$dir/config" "$dir/home"
  # Float samples end to end, so a test reads back exactly what it played.
  cat >"$dir/default.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$socket
load-module module-null-sink sink_name=$sink format=float32le rate=48000 channels=2 sink_properties=device.description=BelvaneTestSink
load-module module-remap-source source_name=$mic master=$sink.monitor source_properties=device.description=BelvaneTestMic
set-default-sink $sink
set-default-source $mic
PA
  cat >"$dir/config/pulse/daemon.conf" <<CONF
exit-idle-time = -1
flat-volumes = no
CONF
  # The server takes clients without a cookie, but every client still loads
  # one and makes it when it is missing; several connections of one process
  # making it at once print libpulse's own complaint. One cookie made here
  # keeps the clients quiet.
  [ -s "$dir/cookie" ] || head -c 256 /dev/urandom >"$dir/cookie"
  chmod 600 "$dir/cookie"
  cat >"$client_conf" <<CONF
autospawn = no
cookie-file = $dir/cookie
CONF
  (
    server_env
    pulseaudio --daemonize=yes -n -F "$dir/default.pa" --exit-idle-time=-1 \
      --use-pid-file=yes --disallow-module-loading=no --system=no \
      --realtime=no --high-priority=no \
      --log-target=file:"$dir/daemon.log" --log-level=notice \
      --disable-shm=yes </dev/null >/dev/null 2>&1
  ) || { echo "The test sound server did not start; see $dir/daemon.log" >&2; exit 1; }

  for _ in $(seq 1 100); do
    if answers; then
      echo "export PULSE_SERVER=unix:$socket"
      echo "export PULSE_CLIENTCONFIG=$client_conf"
      echo "export BELVANE_TEST_SINK=$sink"
      echo "export BELVANE_TEST_MIC=$mic"
      return 0
    fi
    sleep 0.1
  done
  echo "The test sound server did not answer; see $dir/daemon.log" >&2
  stop >/dev/null 2>&1 || true
  exit 1
}

"$cmd"
