#!/usr/bin/env bash
# Tasks run within their time limits (tools/time_limits.txt): one at a time in the foreground
# (bounded), or many at once within a budget of jobs (at_once), each ended with all it started
# once past its limit. Sourced by tools/project.sh.

# time_limit KIND NAME: the seconds tools/time_limits.txt gives NAME of that KIND (step, phase or
# test): those of the kind's first row whose pattern matches NAME.
time_limit() {
  local table kind pattern seconds
  table=$(dirname "${BASH_SOURCE[0]}")/time_limits.txt
  while read -r kind pattern seconds _; do
    # shellcheck disable=SC2053 # the row's pattern is a shell pattern
    if [ "$kind" = "$1" ] && [[ $2 == $pattern ]]; then
      echo "$seconds"
      return 0
    fi
  done <"$table"
  echo "$table gives the $1 $2 no time limit: add a row for it" >&2
  return 1
}

# bounded_start [--foreground] SECONDS COMMAND...: starts COMMAND (a function too) in the
# background, its pid in bounded_pid, in a process group of its own (with --foreground, in this
# shell's, which keeps the terminal), and a watchdog that ends it with everything it started
# (bounded_end) once it runs past SECONDS. Whatever the task starts carries its mark, a word of
# RUBRICA_BOUNDS in its environment, which a daemon that leaves the group keeps.
# bounded_past PID, once the task is reaped: stops its watchdog; true if the task ran past its
# limit and was ended.
declare -A bounded_watchdogs=() bounded_marks=()
bounded_count=0
bounded_start() {
  local group=true seconds mark
  [ "$1" != --foreground ] || { group=false && shift; }
  seconds=$1
  shift
  bounded_dir=${bounded_dir:-$(mktemp -d)}
  bounded_count=$((bounded_count + 1))
  mark=${BASHPID}_$bounded_count
  # Job control while they start gives each a process group of its own; not inside them.
  ! $group || set -m
  (
    set +m
    export RUBRICA_BOUNDS="${RUBRICA_BOUNDS:+$RUBRICA_BOUNDS }$mark"
    "$@"
  ) &
  bounded_pid=$!
  set -m
  (
    set +m
    sleep "$seconds"
    : >"$bounded_dir/past_$bounded_pid"
    bounded_end "$mark" "$bounded_pid"
  ) </dev/null >/dev/null 2>&1 &
  set +m
  bounded_watchdogs[$bounded_pid]=$!
  bounded_marks[$bounded_pid]=$mark
}
bounded_past() {
  local past=false
  if [ -e "$bounded_dir/past_$1" ]; then
    # Past its limit: the watchdog is ending what the task left, such as a daemon, and finishes.
    past=true
    wait "${bounded_watchdogs[$1]}" || true
    rm "$bounded_dir/past_$1"
  else
    kill -- "-${bounded_watchdogs[$1]}" 2>/dev/null || true
  fi
  unset "bounded_watchdogs[$1]" "bounded_marks[$1]"
  [ ${#bounded_watchdogs[@]} -gt 0 ] || { rmdir "$bounded_dir" && unset bounded_dir; }
  $past
}

# bounded_members MARK PID: the task PID, the processes of its process group when it leads one,
# those that carry MARK, and all that these started, a pid a line; this shell left out.
bounded_members() {
  local stat line pid ppid group state environ
  local -a queue=()
  local -A children=() chosen=() marked=()
  # Those that carry MARK, read by one grep: one a process would take seconds on a busy machine.
  environ=$(grep -lszE "^RUBRICA_BOUNDS=(.* )?$1( .*)?\$" /proc/[0-9]*/environ || true)
  for pid in $environ; do
    pid=${pid#/proc/}
    marked[${pid%/environ}]=1
  done
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    pid=${stat#/proc/}
    pid=${pid%/stat}
    # The fields after the command's name, which may hold spaces and parentheses.
    read -r state ppid group _ <<<"${line##*) }"
    [ "$state" != Z ] || continue
    children[$ppid]+=" $pid"
    if [ "$pid" = "$2" ] || [ "$group" = "$2" ] || [ -n "${marked[$pid]+x}" ]; then
      queue+=("$pid")
    fi
  done
  while [ ${#queue[@]} -gt 0 ]; do
    pid=${queue[0]}
    queue=("${queue[@]:1}")
    [ -z "${chosen[$pid]+x}" ] || continue
    chosen[$pid]=1
    # shellcheck disable=SC2206 # a list of pids
    queue+=(${children[$pid]:-})
  done
  unset "chosen[$$]" "chosen[$BASHPID]"
  [ ${#chosen[@]} -eq 0 ] || printf '%s\n' "${!chosen[@]}"
}

# bounded_end MARK PID: ends the task of that mark and pid with everything it started:
# TERM, then KILL to what is left after bounded_grace seconds, 10 (qemu, Wine and its server,
# reprotest's namespaces, whose mounts go with them, take some to go).
bounded_grace=10
bounded_end() {
  local signal pids waited
  for signal in TERM KILL KILL; do
    pids=$(bounded_members "$1" "$2")
    [ -n "$pids" ] || return 0
    # shellcheck disable=SC2086 # a list of pids
    kill -s "$signal" $pids 2>/dev/null || true
    waited=0
    while [ "$waited" -lt "$bounded_grace" ] && [ -n "$pids" ]; do
      sleep 1
      waited=$((waited + 1))
      pids=$(bounded_members "$1" "$2")
    done
  done
}

# bounded_end_all: ends every task still running, as the script that started them ends.
bounded_end_all() {
  local pid
  for pid in "${!bounded_marks[@]}"; do
    kill -- "-${bounded_watchdogs[$pid]}" 2>/dev/null || true
    bounded_end "${bounded_marks[$pid]}" "$pid"
  done
}

# bounded KIND NAME COMMAND...: COMMAND (a function too) within NAME's time limit (time_limit),
# its input none, in this shell's process group; past it, ended with everything it started, and
# a failure that says so.
bounded() {
  local kind=$1 name=$2 seconds pid status=0
  shift 2
  # shellcheck disable=SC2310 # time_limit fails only by its own return
  seconds=$(time_limit "$kind" "$name") || return 1
  bounded_start --foreground "$seconds" "$@" </dev/null
  pid=$bounded_pid
  wait "$pid" || status=$?
  # shellcheck disable=SC2310 # bounded_past tests and removes one file, and fails only to say no
  if bounded_past "$pid"; then
    echo "$kind $name: past its limit of $seconds s (tools/time_limits.txt), and ended with all it started" >&2
    return 124
  fi
  return "$status"
}

# at_once [--keep-going] KIND LIMIT LOGS FUNCTION NAME[:WEIGHT]...: runs `FUNCTION NAME JOBS` for
# each NAME in the background, in the order given, as many at once as their weights (1 unless
# given, at most LIMIT) fit in LIMIT; JOBS is its weight, for its own tools' parallel jobs. Each
# has a TMPDIR of its own, its output in LOGS/NAME.log, and the time limit time_limit gives NAME
# of KIND, past which it is ended with all it started and fails. A line says when each starts and
# ends, with its time, after the word in at_once_label. When one fails, no other starts (with
# --keep-going, or CI=true, every one runs), those running are waited for, and at the end each
# failed one's log is printed whole; then a table of each one's start within the run and its
# time, and the failed ones named. Returns 1 if any failed.
at_once() {
  local every=false
  [ "${CI:-}" != true ] || every=true
  [ "$1" != --keep-going ] || { every=true && shift; }
  local kind=$1 limit=$2 logs=$3 function=$4 task name weight free pid status seconds begin=$SECONDS
  local label=${at_once_label:-===}
  local -a queue=("${@:5}") order=() failed=()
  local -A running=() weights=() started=() took=() limits=()
  mkdir -p "$logs"
  free=$limit
  while [ ${#queue[@]} -gt 0 ] || [ ${#running[@]} -gt 0 ]; do
    while { $every || [ ${#failed[@]} -eq 0 ]; } && [ ${#queue[@]} -gt 0 ]; do
      task=${queue[0]}
      name=${task%%:*}
      weight=1
      [ "$task" = "$name" ] || weight=${task#*:}
      [ "$weight" -le "$limit" ] || weight=$limit
      [ "$weight" -le "$free" ] || break
      seconds=$(time_limit "$kind" "$name")
      queue=("${queue[@]:1}")
      free=$((free - weight))
      bounded_start "$seconds" at_once_task "$logs/$name.log" "$function" "$name" "$weight"
      running[$bounded_pid]=$name
      weights[$name]=$weight
      limits[$name]=$seconds
      started[$name]=$((SECONDS - begin))
      order+=("$name")
      echo "$label $name: started, $weight of $limit jobs, at most $seconds s (log: $logs/$name.log)"
    done
    [ ${#running[@]} -gt 0 ] || break
    status=0
    wait -n -p pid "${!running[@]}" 2>/dev/null || status=$?
    if [ -z "${pid:-}" ]; then
      # Reaped while this shell waited for a watchdog, which wait -n does not see: the one gone.
      for pid in "${!running[@]}"; do
        kill -0 "$pid" 2>/dev/null || break
      done
      status=0
      wait "$pid" || status=$?
    fi
    name=${running[$pid]}
    unset "running[$pid]"
    free=$((free + weights[$name]))
    took[$name]=$((SECONDS - begin - started[$name]))
    # shellcheck disable=SC2310 # bounded_past tests and removes one file, and fails only to say no
    if bounded_past "$pid"; then
      failed+=("$name")
      echo "$label $name: FAILED, past its limit of ${limits[$name]} s (tools/time_limits.txt): ended with all it started" >&2
    elif [ "$status" -eq 0 ]; then
      echo "$label $name: passed in ${took[$name]} s"
    else
      failed+=("$name")
      echo "$label $name: FAILED in ${took[$name]} s, exit status $status (log: $logs/$name.log)" >&2
    fi
  done
  for name in "${failed[@]}"; do
    echo "$label $name: FAILED; its log, $logs/$name.log:" >&2
    cat "$logs/$name.log" >&2
    echo "$label $name: FAILED (its log is above)" >&2
  done
  printf '%-24s %8s %8s\n' "$label" 'start, s' 'time, s'
  for name in "${order[@]}"; do
    printf '%-24s %8s %8s\n' "$name" "${started[$name]}" "${took[$name]:--}"
  done
  [ ${#queue[@]} -eq 0 ] || echo "$label not started, as a step failed: ${queue[*]%%:*}" >&2
  [ ${#failed[@]} -eq 0 ] || {
    echo "$label failed: ${failed[*]}" >&2
    return 1
  }
}

# at_once_task LOG FUNCTION NAME JOBS: a task of at_once, its output in LOG, in a TMPDIR of its own.
at_once_task() {
  local log=$1 dir
  shift
  dir=$(mktemp -d)
  # shellcheck disable=SC2064 # the folder, now
  trap "rm -rf '$dir'" EXIT
  TMPDIR=$dir "$@" >"$log" 2>&1 </dev/null
}
