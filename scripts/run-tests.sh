#!/usr/bin/env bash
# Builds one preset and runs its whole test suite against a private sound server.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
builddir=build/$preset

# Sanitizer settings for the test programs, also when CTest lists their tests at build time.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$PWD/tests/tsan.supp}

# The suite runs the programs install-deps installed, never a copy that a
# local PATH (/usr/local/bin, a Python manager's shims) puts in front of them.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin

python3 scripts/check-sources.py
python3 scripts/check-programs.py

cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"

server_dir=$builddir/sound-server
scripts/test-sound-server.sh stop "$server_dir" >/dev/null 2>&1 || true
eval "$(scripts/test-sound-server.sh start "$server_dir")"
trap 'scripts/test-sound-server.sh stop "$server_dir"' EXIT

ctest --preset "$preset" -j "$(nproc)" --no-tests=error "${@:2}"
