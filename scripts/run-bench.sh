#!/usr/bin/env bash
# Runs every benchmark program of a build tree; figures go to standard output.
# The program's start-up and the window's open reach a sound server, as on a
# desktop: a private one runs meanwhile. The start-up benchmark starts its own
# Xvfb.
set -euo pipefail
# Debian's programs, as in the test suite.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
builddir=${1:-build/release}
scripts=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
benchmarks=("$builddir"/bin/bench_*)
if [ ${#benchmarks[@]} -eq 0 ]; then
  echo "No benchmarks are built yet."
  exit 0
fi

server_dir=$builddir/sound-server
"$scripts/test-sound-server.sh" stop "$server_dir" >/dev/null 2>&1 || true
eval "$("$scripts/test-sound-server.sh" start "$server_dir")"
trap '"$scripts/test-sound-server.sh" stop "$server_dir"' EXIT

for b in "${benchmarks[@]}"; do
  echo "== $(basename "$b")"
  # A private session bus, as the desktop gives the program one.
  dbus-run-session -- "$b" --benchmark_min_time=0.1
done
