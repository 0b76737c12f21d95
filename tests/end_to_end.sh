#!/bin/sh
# End-to-end checks of the built rubrica: exact bytes on stdout and stderr, and the exit status.
# Usage: end_to_end.sh CASE SYSTEM MAN_PAGE README COMMAND...
# SYSTEM is the one rubrica was built for (CMake's name); COMMAND runs rubrica (through an emulator,
# when cross-compiled). Exits 0 on a pass, 77 on a skip, 1 on a failure.
set -u
caso=$1
sistema=$2
pagina=$3
leggimi=$4
shift 4

dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT

# Windows' C runtime writes text with CR LF line ends.
if [ "$sistema" = Windows ]; then
  a_capo() { awk '{ printf "%s\r\n", $0 }'; }
else
  a_capo() { cat; }
fi
printf 'Caio\nPallino\nTrovato: Pinco\n' | a_capo >"$dir/atteso"
printf 'rubrica: errore di scrittura\n' | a_capo >"$dir/errore"
: >"$dir/vuoto"
riga=

fallisci() {
  echo "FAIL${riga:+ ($riga)}: $*" >&2
  exit 1
}

salta() {
  echo "SKIP: $*" >&2
  exit 77
}

# Compares the last run with an exit status, an expected stderr and, if given, an expected stdout.
verifica() {
  [ "$stato" -eq "$1" ] || fallisci "exit status $stato, expected $1"
  cmp "$dir/err" "$2" || fallisci "unexpected stderr: $(cat "$dir/err")"
  if [ $# -gt 2 ]; then
    cmp "$dir/out" "$3" || fallisci "unexpected stdout: $(cat "$dir/out")"
  fi
}

# Runs the command with stdout and stderr captured, and checks it printed the three lines and succeeded.
riesce() {
  "$@" >"$dir/out" 2>"$dir/err"
  stato=$?
  verifica 0 "$dir/vuoto" "$dir/atteso"
}

# Checks that the output a document shows, between the lines START and END less the command line
# after START, is the real one.
esempio() {
  sed -n "/^$2\$/,/^$3\$/p" "$1" | sed '1,2d;$d' | a_capo >"$dir/mostrato"
  [ -s "$dir/mostrato" ] || fallisci "no example found in $1"
  shift 3
  riesce "$@"
  cmp "$dir/mostrato" "$dir/out" || fallisci "the document shows: $(cat "$dir/mostrato")"
}

# Locale names as locale -a prints them: tr_TR.UTF-8 is listed as tr_TR.utf8.
normalizza() {
  tr '[:upper:]' '[:lower:]' | sed 's/-//g'
}

case $caso in
ExactOutput)
  riesce "$@"
  ;;
ArgumentsIgnored)
  riesce "$@" Rossi --help -x ''
  ;;
LocaleIgnored)
  # Under Wine the variables set Wine's own locale, whose libraries may warn of an unknown one on
  # stderr; a Windows program's C runtime reads none of them.
  [ "$sistema" != Windows ] || salta "Windows programs do not read the locale variables"
  riga='LC_ALL=nonesiste'
  riesce env LC_ALL=nonesiste "$@"
  # Each row is a list of assignments for env, run only where each locale it names exists: under
  # a missing one the row would be the unknown-locale case again.
  disponibili=$(locale -a 2>/dev/null | normalizza)
  mancanti=
  for riga in 'LC_ALL=tr_TR.UTF-8' 'LANG=it_IT.UTF-8 LC_COLLATE=sv_SE.UTF-8' 'LC_ALL=C'; do
    for assegnamento in $riga; do
      locale=${assegnamento#*=}
      if ! printf '%s\n' "$disponibili" | grep -qxF "$(printf '%s' "$locale" | normalizza)"; then
        mancanti="$mancanti $locale"
        continue 2
      fi
    done
    # shellcheck disable=SC2086 # each row is a list of assignments for env
    riesce env $riga "$@"
  done
  riga=
  [ -z "$mancanti" ] || salta "rows not run, for want of a locale (see locale -a):$mancanti"
  ;;
StdinNeverRead)
  # A FIFO held open for writing and never written: a read would block, and
  # the test's timeout would fail it.
  mkfifo "$dir/fifo" || exit 1
  exec 3<>"$dir/fifo"
  riesce "$@" <&3
  ;;
FullDiskFails)
  [ -w /dev/full ] || salta "no /dev/full"
  "$@" >/dev/full 2>"$dir/err"
  stato=$?
  verifica 1 "$dir/errore"
  ;;
ClosedStdoutFails)
  "$@" 2>"$dir/err" >&-
  stato=$?
  verifica 1 "$dir/errore"
  ;;
LaterWriteFails)
  # stdout is a regular file capped at 10 bytes: the first line fits, the second is cut short
  # and the third fails. The cap holds for every file the process writes, so stderr goes
  # through a pipe.
  if ! prlimit --fsize=10 true 2>/dev/null || ! env --ignore-signal=XFSZ true 2>/dev/null; then
    salta "needs prlimit (util-linux) and env --ignore-signal (GNU coreutils 8.31 or later)"
  fi
  {
    prlimit --fsize=10 env --ignore-signal=XFSZ "$@" >"$dir/out" 2>&3 3>&-
    echo $? >"$dir/stato"
  } 3>&1 | cat >"$dir/err"
  stato=$(cat "$dir/stato")
  printf 'Caio\nPallino\n' | a_capo | head -c 10 >"$dir/troncato"
  verifica 1 "$dir/errore" "$dir/troncato"
  ;;
ReaderGone)
  # A FIFO whose only reader has already closed: the first write meets no reader, with no race.
  mkfifo "$dir/fifo" || exit 1
  # shellcheck disable=SC2094 # opened read-write first, so that opening the write end never blocks
  exec 3<>"$dir/fifo" 4>"$dir/fifo" 3<&-
  "$@" >&4 2>"$dir/err"
  stato=$?
  exec 4>&-
  # Bit 13 of SigIgn: whoever started the tests ignores SIGPIPE, and passed that on.
  ignorati=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status 2>/dev/null)
  if [ "$sistema" = Windows ] || [ $((0x${ignorati:-0} & 0x1000)) -ne 0 ]; then
    # Windows has no SIGPIPE, and an ignored one ends nothing: the write fails like any other.
    verifica 1 "$dir/errore"
  else
    if [ "$stato" -le 128 ] || [ "$(kill -l "$stato")" != PIPE ]; then
      fallisci "exit status $stato, expected an end by SIGPIPE"
    fi
    cmp "$dir/err" "$dir/vuoto" || fallisci "unexpected stderr: $(cat "$dir/err")"
  fi
  ;;
ManPageExample)
  esempio "$pagina" '\.EX' '\.EE' "$@"
  ;;
ReadmeExample)
  esempio "$leggimi" '```console' '```' "$@"
  ;;
*)
  fallisci "unknown case $caso"
  ;;
esac
