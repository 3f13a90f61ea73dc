#!/usr/bin/env bash
# A private PulseAudio daemon for the tests: its own folders under the given
# directory, no D-Bus, a null sink and a virtual microphone fed by that sink's
# monitor, so whatever a test plays into the sink is heard by the microphone.
#
#   test-sound-server.sh start DIR   starts it and prints the environment to eval
#   test-sound-server.sh stop DIR    stops it
set -euo pipefail

cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

sink=belvane_test_sink
mic=belvane_test_mic
socket=$dir/native
client_conf=$dir/client.conf

server_env() {
  export PULSE_RUNTIME_PATH=$dir/runtime
  export PULSE_STATE_PATH=$dir/state
  export XDG_CONFIG_HOME=$dir/config
  export PULSE_SERVER=unix:$socket
  export PULSE_CLIENTCONFIG=$client_conf
  unset DBUS_SESSION_BUS_ADDRESS
}

start() {
  mkdir -p "$dir/runtime" "$dir/state" "$dir/config"
  chmod 700 "$dir/runtime"
  cat >"$dir/default.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$socket
load-module module-null-sink sink_name=$sink rate=48000 channels=2 sink_properties=device.description=BelvaneTestSink
load-module module-remap-source source_name=$mic master=$sink.monitor source_properties=device.description=BelvaneTestMic
set-default-sink $sink
set-default-source $mic
PA
  mkdir -p "$dir/config/pulse"
  cat >"$dir/config/pulse/daemon.conf" <<CONF
exit-idle-time = -1
flat-volumes = no
CONF
  cat >"$client_conf" <<CONF
autospawn = no
CONF
  (
    server_env
    pulseaudio --daemonize=yes -n -F "$dir/default.pa" --exit-idle-time=-1 \
      --use-pid-file=yes --disallow-module-loading=no --system=no \
      --log-target=file:"$dir/daemon.log" --log-level=notice \
      --disable-shm=yes </dev/null >/dev/null 2>&1
  ) || { echo "The test sound server did not start; see $dir/daemon.log" >&2; exit 1; }

  for _ in $(seq 1 100); do
    if (server_env; pactl info >/dev/null 2>&1); then
      echo "export PULSE_SERVER=unix:$socket"
      echo "export PULSE_CLIENTCONFIG=$client_conf"
      echo "export BELVANE_TEST_SINK=$sink"
      echo "export BELVANE_TEST_MIC=$mic"
      return 0
    fi
    sleep 0.1
  done
  echo "The test sound server did not answer; see $dir/daemon.log" >&2
  exit 1
}

stop() {
  server_env
  pulseaudio --kill >/dev/null 2>&1 || true
  for _ in $(seq 1 50); do
    pactl info >/dev/null 2>&1 || return 0
    sleep 0.1
  done
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
