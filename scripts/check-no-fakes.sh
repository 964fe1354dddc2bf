#!/usr/bin/env bash
# Fails when a shipped binary defines a symbol of a test double: any class declared in the
# testing/ and headless/ folders of the source tree (fakes, recorders, manual clocks,
# in-memory windows), or any name beginning with Fake.
set -euo pipefail
root=${1:?source directory}
shift
[[ $# -gt 0 ]] || { echo "usage: $0 <source dir> <binary>..." >&2; exit 2; }

names=$(find "$root" -path "$root/build" -prune -o -path "$root/tests" -prune -o \
             \( -path '*/testing/*.h' -o -path '*/headless/*.h' \) -print0 |
        xargs -0 -r grep -hoE '^(class|struct)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*' |
        awk '{print $2}' | sort -u)
[[ -n "$names" ]] || { echo "no test doubles found under $root" >&2; exit 2; }
regex="\\b(Fake[A-Za-z0-9_]*|$(echo "$names" | paste -sd'|'))\\b"

status=0
for bin in "$@"; do
  [[ -f "$bin" ]] || { echo "$bin: not found" >&2; status=1; continue; }
  if found=$(nm -C --defined-only "$bin" | grep -E "$regex"); then
    echo "$bin defines symbols of test doubles:" >&2
    echo "$found" | head -n 20 >&2
    status=1
  fi
done
exit $status
