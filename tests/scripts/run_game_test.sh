#!/usr/bin/env bash
# `make run DATA=dir`: the game starts on a directory only when it holds the data archive
# (in any case of letters), and a directory without one is refused with what it lacks.
set -uo pipefail
script=${1:?run-game.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A stand-in for the game that records its arguments.
cat >"$work/game" <<STUB
#!/usr/bin/env bash
printf '%s\n' "\$@" >"$work/started"
STUB
chmod +x "$work/game"

failures=0
# case name | files in the directory | expected status | text expected on stderr (or "")
run_case() {
  local name=$1 files=$2 want_status=$3 want_text=$4
  local dir="$work/$name"
  rm -f "$work/started"
  if [[ "$files" != "-" ]]; then
    mkdir -p "$dir"
    local f
    for f in $files; do : >"$dir/$f"; done
  fi
  "$script" "$work/game" "$dir" 2>"$work/err"
  local status=$?
  local err
  err=$(cat "$work/err")
  local ok=1
  [[ $status -eq $want_status ]] || ok=0
  [[ -z "$want_text" || "$err" == *"$want_text"* ]] || ok=0
  if [[ $want_status -eq 0 ]]; then
    [[ -f "$work/started" && "$(cat "$work/started")" == "$dir" ]] || ok=0
  else
    [[ ! -f "$work/started" ]] || ok=0
  fi
  if [[ $ok -eq 0 ]]; then
    echo "FAIL $name: status $status (want $want_status), stderr: $err" >&2
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

run_case all-files "KESO_zizid.ARC KESO_zizid.SCB KESO_zizid.BMX KESO_zizid.VPK KESO_zizid.WSM" 0 ""
run_case other-case "keso_ZIZID.Arc keso_zizid.scb KESO_zizid.BMX KESO_zizid.VPK KESO_zizid.WSM" 0 ""
run_case packs-elsewhere "KESO_zizid.ARC KESO_zizid.SCB" 0 "KESO_zizid.bmx KESO_zizid.vpk KESO_zizid.wsm"
run_case no-archive "KESO_zizid.SCB KESO_zizid.BMX KESO_zizid.VPK KESO_zizid.WSM" 1 "missing there: KESO_zizid.arc"
run_case similar-name-only "KESO_zizid.ARC.bak KESO_zizid.SCB" 1 "KESO_zizid.arc"
run_case no-directory "-" 1 "is not a directory"

# --check alone never starts anything.
mkdir -p "$work/check" && : >"$work/check/KESO_zizid.ARC"
rm -f "$work/started"
if ! "$script" --check "$work/check" 2>/dev/null || [[ -f "$work/started" ]]; then
  echo "FAIL check-only" >&2
  failures=$((failures + 1))
fi
exit $((failures > 0))
