#!/usr/bin/env bash
# Runs the sound library's tests and the movie's tests (the stream, its sound thread and the
# compositor's movie) of a ThreadSanitizer build; any race or deadlock report fails.
set -euo pipefail
build=${1:?build directory}
here=$(cd "$(dirname "$0")" && pwd)
export ALSOFT_DRIVERS=null
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tsan.supp}
"$build/tests/test_sound"
"$build/tests/test_platform" --gtest_filter='*Movie*'
"$build/tests/test_presentation" --gtest_filter='*Movie*'
