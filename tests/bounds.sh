#!/usr/bin/env bash
# One case of tools/tasks.sh's runner of tasks, on small tasks with a time limit of 2 s, from a
# table of limits of the case's own: a task past its limit, run by bounded or by at_once, is
# ended with all it started (a child that ignores TERM, and a daemon that left its group by
# setsid), and fails naming its limit; at_once names every failed task and prints its log with
# --keep-going or CI=true, and without either starts no task once one has failed. What ended and
# what is left is checked, never how long it took.
# Usage: bash tests/bounds.sh CASE SOURCE_DIR
# shellcheck disable=SC2310 # no set -e here: each status is read where it is given
set -uo pipefail
case=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The runner as the scripts source it, beside a table of limits of its own.
mkdir "$scratch/tools"
cp "$2"/tools/*.sh "$scratch/tools/"
printf '%s\n' 'step  hang  2' 'step  *  20' >"$scratch/tools/time_limits.txt"
# shellcheck source=tools/project.sh
. "$scratch/tools/project.sh"
c_collation
unset CI
# What ignores TERM is killed all the same after the grace: 2 s here, where nothing needs 10.
bounded_grace=2
fails() { echo "FAIL: $*" >&2 && exit 1; }

# hang: a task that would run far past its limit, leaving behind a child that ignores TERM and a
# daemon in a session of its own, each pid written in the scratch folder once it runs.
# shellcheck disable=SC2317 # run by bounded and at_once
hang() {
  # shellcheck disable=SC2016 # expanded by the inner shells
  {
    bash -c 'trap "" TERM; echo $$ >"$0/stubborn"; while :; do sleep 1; done' "$scratch" &
    setsid bash -c 'echo $$ >"$0/daemon"; exec sleep 1000' "$scratch" </dev/null >/dev/null 2>&1 &
  }
  echo $BASHPID >"$scratch/task"
  sleep 1000
}
# task NAME JOBS: at_once's function; a task named fail* fails, printing its name in its log.
# shellcheck disable=SC2317 # run by at_once
task() {
  case $1 in
  hang) hang ;;
  fail*) echo "the log of $1" && return 3 ;;
  *) echo "the log of $1" ;;
  esac
}
# running PID: whether the process runs; a zombie has ended, whenever its new parent reaps it.
running() {
  local line
  { read -r line <"/proc/$1/stat"; } 2>/dev/null || return 1
  line=${line##*) }
  [ "${line%% *}" != Z ]
}
# ended: every process the hanging task started had started, and none is left.
ended() {
  local name pid
  for name in task stubborn daemon; do
    [ -s "$scratch/$name" ] || fails "the hanging task's $name never started, so its end proves nothing"
    pid=$(<"$scratch/$name")
    ! running "$pid" || {
      kill -9 "$pid"
      fails "the hanging task's $name (pid $pid) was left running past its limit; the run said:"$'\n'"$output"
    }
  done
}
# said STATUS EXPECTED...: the run's exit status was STATUS, and it printed each EXPECTED line.
said() {
  local expected
  [ "$status" -eq "$1" ] || fails "exit status $status, expected $1; it said:"$'\n'"$output"
  shift
  for expected in "$@"; do
    grep -qxF -- "$expected" <<<"$output" || fails "no line \"$expected\" in what it said:"$'\n'"$output"
  done
}
# unsaid LINE...: no line of what the run printed matches any LINE (a grep pattern).
unsaid() {
  local line
  for line in "$@"; do
    ! grep -q -- "$line" <<<"$output" || fails "a line matches \"$line\" in what it said:"$'\n'"$output"
  done
}

logs=$scratch/logs
status=0
case $case in
BoundedPastItsLimit)
  output=$(bounded step hang hang 2>&1) || status=$?
  said 124 "step hang: past its limit of 2 s (tools/time_limits.txt), and ended with all it started"
  ended
  ;;
AtOncePastItsLimit)
  output=$(at_once step 2 "$logs" task hang other 2>&1) || status=$?
  said 1 "=== hang: FAILED, past its limit of 2 s (tools/time_limits.txt): ended with all it started" \
    "=== failed: hang"
  grep -q '^=== other: passed' <<<"$output" || fails "the task beside the one past its limit did not pass:"$'\n'"$output"
  ended
  ;;
KeepGoing | CI)
  # One job: the tasks run one after another, so the first failure comes before the others start.
  if [ "$case" = CI ]; then
    output=$(CI=true at_once step 1 "$logs" task fail1 fail2 other 2>&1) || status=$?
  else
    output=$(at_once --keep-going step 1 "$logs" task fail1 fail2 other 2>&1) || status=$?
  fi
  said 1 "=== fail1: FAILED; its log, $logs/fail1.log:" "=== fail2: FAILED; its log, $logs/fail2.log:" \
    "the log of fail1" "the log of fail2" "=== failed: fail1 fail2"
  grep -q '^=== other: passed' <<<"$output" || fails "the task after the failures did not run:"$'\n'"$output"
  unsaid "not started"
  ;;
FirstFailureStops)
  output=$(at_once step 1 "$logs" task fail1 fail2 other 2>&1) || status=$?
  said 1 "=== fail1: FAILED; its log, $logs/fail1.log:" "the log of fail1" \
    "=== not started, as a step failed: fail2 other" "=== failed: fail1"
  unsaid "^=== fail2: started" "^=== other: started"
  ;;
*) fails "no case $case" ;;
esac
echo "$case: as expected"
