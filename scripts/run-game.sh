#!/usr/bin/env bash
# Starts the game from a release build, on the given data directory or on the sample game.
set -euo pipefail
build=${1:?build directory}
data=${2:-}
exec "$build/program/gkeso" ${data:+"$data"}
