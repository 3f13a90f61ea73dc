#!/usr/bin/env bash
# Builds one preset and runs its whole test suite against a private sound server.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
builddir=build/$preset

cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"

server_dir=$builddir/sound-server
scripts/test-sound-server.sh stop "$server_dir" >/dev/null 2>&1 || true
eval "$(scripts/test-sound-server.sh start "$server_dir")"
trap 'scripts/test-sound-server.sh stop "$server_dir"' EXIT

ctest --preset "$preset" -j "$(nproc)" --no-tests=error "${@:2}"
