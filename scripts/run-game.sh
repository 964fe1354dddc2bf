#!/usr/bin/env bash
# Starts the game on a data directory: `run-game.sh PROGRAM DIR`. `run-game.sh --check DIR`
# only checks the directory. The game takes a directory as its install directory only when
# it holds the data archive KESO_zizid.arc, in any case of letters (otherwise it would look
# for its data elsewhere), so a directory without one is refused here with what it lacks.
set -euo pipefail

check_data() {
  local dir=$1
  if [[ ! -d "$dir" ]]; then
    echo "make run: $dir is not a directory; DATA names the directory that holds the game's data files" >&2
    return 1
  fi
  local missing=() name
  for name in KESO_zizid.arc KESO_zizid.scb KESO_zizid.bmx KESO_zizid.vpk KESO_zizid.wsm; do
    [[ -n "$(find "$dir" -maxdepth 1 -type f -iname "$name" -print -quit)" ]] || missing+=("$name")
  done
  if [[ " ${missing[*]} " == *" KESO_zizid.arc "* ]]; then
    echo "make run: $dir does not hold the game's data archive KESO_zizid.arc" >&2
    echo "make run: missing there: ${missing[*]}" >&2
    return 1
  fi
  # The packs may lie on a mounted disc; the game asks for them itself.
  if [[ ${#missing[@]} -gt 0 ]]; then
    echo "make run: not in $dir (the game looks for them on a mounted disc): ${missing[*]}" >&2
  fi
  return 0
}

if [[ "${1:-}" == --check ]]; then
  check_data "${2:?data directory}"
  exit
fi
program=${1:?program}
data=${2:?data directory}
check_data "$data"
exec "$program" "$data"
