#!/usr/bin/env bash
# Runs every benchmark program of a release build.
set -euo pipefail
build=${1:?build directory}
export ALSOFT_DRIVERS=null
status=0
for b in "$build"/bench/*_bench; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 --benchmark_color=false || status=1
done
exit $status
