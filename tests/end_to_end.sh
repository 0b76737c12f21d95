#!/bin/sh
# End-to-end checks of the built rubrica: exact bytes on stdout and stderr, and the exit status.
# Usage: end_to_end.sh CASE RUBRICA MAN_PAGE. Exits 0 on a pass, 77 on a skip, 1 on a failure.
set -u
caso=$1
rubrica=$2
pagina=$3

dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
printf 'Caio\nPallino\nTrovato: Pinco\n' >"$dir/atteso"
printf 'rubrica: errore di scrittura\n' >"$dir/errore"
: >"$dir/vuoto"

fallisci() {
  echo "FAIL: $*" >&2
  exit 1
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

case $caso in
ExactOutput)
  riesce "$rubrica"
  ;;
ArgumentsIgnored)
  riesce "$rubrica" Rossi --help -x ''
  ;;
LocaleIgnored)
  for locale in 'LC_ALL=tr_TR.UTF-8' 'LANG=it_IT.UTF-8 LC_COLLATE=sv_SE.UTF-8' 'LC_ALL=C' 'LC_ALL=nonesiste'; do
    # shellcheck disable=SC2086 # each row is a list of assignments for env
    riesce env $locale "$rubrica"
  done
  ;;
StdinNeverRead)
  # A FIFO held open for writing and never written: a read would block, and
  # the test's timeout would fail it.
  mkfifo "$dir/fifo" || exit 1
  exec 3<>"$dir/fifo"
  riesce "$rubrica" <&3
  ;;
FullDiskFails)
  [ -w /dev/full ] || exit 77
  "$rubrica" >/dev/full 2>"$dir/err"
  stato=$?
  verifica 1 "$dir/errore"
  ;;
ClosedStdoutFails)
  "$rubrica" 2>"$dir/err" >&-
  stato=$?
  verifica 1 "$dir/errore"
  ;;
ManPageExample)
  # The lines between .EX and .EE, less the command line, are the output the page shows.
  sed -n '/^\.EX$/,/^\.EE$/p' "$pagina" | sed '1,2d;$d' >"$dir/mostrato"
  [ -s "$dir/mostrato" ] || fallisci "no example found in $pagina"
  riesce "$rubrica"
  cmp "$dir/mostrato" "$dir/out" || fallisci "the man page shows: $(cat "$dir/mostrato")"
  ;;
*)
  fallisci "unknown case $caso"
  ;;
esac
