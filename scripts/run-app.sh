#!/usr/bin/env bash
# Builds the optimised program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
app=build/release/bin/belvane
if [ ! -x "$app" ]; then
  echo "Belvane is built (libraries and tests); the program's window is not there yet."
  exit 0
fi
exec "$app" "$@"
