#!/usr/bin/env bash
# Runs every benchmark program of a build tree; figures go to standard output.
set -euo pipefail
builddir=${1:-build/release}
shopt -s nullglob
found=0
for b in "$builddir"/bin/bench_*; do
  found=1
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.1
done
[ "$found" = 1 ] || echo "No benchmarks are built yet."
