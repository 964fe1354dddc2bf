#!/usr/bin/env bash
# Runs each fuzz target of a fuzz build for a while on its seed corpus. A target without
# seeds fails the run (fuzz_seeds fails too when a seed cannot be made): it would start from
# nothing and look clean.
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)  # absolute: a target may change directory
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
corpus="$build/corpus"
mkdir -p "$corpus"
"$build/tests/fuzz/fuzz_seeds" "$corpus"
status=0
for f in "$build"/tests/fuzz/*_fuzz; do
  [[ -x "$f" ]] || continue
  name=$(basename "$f")
  mkdir -p "$corpus/$name" "$build/findings/$name"
  if [[ -z "$(ls -A "$corpus/$name")" ]]; then
    echo "no seeds for $name: fuzz_seeds writes none" >&2
    status=1
    continue
  fi
  echo "== $name ($seconds s)"
  # The inputs that once broke the target start its corpus too.
  regressions=()
  [[ -d "$here/../tests/fuzz/regressions/$name" ]] && regressions=("$here/../tests/fuzz/regressions/$name")
  if ! "$f" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$build/findings/$name/" "$corpus/$name" "${regressions[@]}" 2>"$build/findings/$name.log"; then
    echo "finding in $name: see $build/findings/$name.log" >&2
    tail -n 40 "$build/findings/$name.log" >&2
    status=1
  else
    grep -E 'stat::number_of_executed_units|Done|DONE' "$build/findings/$name.log" | tail -n 3 || true
  fi
done
exit $status
