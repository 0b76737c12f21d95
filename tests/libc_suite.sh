#!/usr/bin/env bash
# The C library's rule (tools/debian.sh's debian_covering), offline, on planted Release files of
# security suites: each case's processor gets the oldest Debian release whose security suite
# lists it and is valid until a time to come; a suite past its end (no Valid-Until) or expired
# covers nothing, and a processor no suite covers is refused, saying so. It links nothing.
# Usage: bash tests/libc_suite.sh SOURCE_DIR
# shellcheck disable=SC2310 # no set -e here: each status is read where it is given
set -uo pipefail
# shellcheck source=tools/debian.sh
. "$1/tools/debian.sh"
c_collation
failures=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# plant CASE SUITE VALID_UNTIL ARCHITECTURE...: the InRelease file of SUITE's security suite in
# the case's folder, as Debian signs it (no Valid-Until when VALID_UNTIL is -).
plant() {
  mkdir -p "$dir/$1"
  {
    printf '%s\n' '-----BEGIN PGP SIGNED MESSAGE-----' 'Hash: SHA512' '' 'Origin: Debian' \
      "Codename: $2-security" 'Date: Sat, 01 Jan 2000 00:00:00 UTC'
    [ "$3" = - ] || echo "Valid-Until: $3"
    echo "Architectures: ${*:4}"
    printf '%s\n' 'Components: updates/main' '-----BEGIN PGP SIGNATURE-----' '' 'iQIzBAEBCgAd' \
      '-----END PGP SIGNATURE-----'
  } >"$dir/$1/$2-security_InRelease"
}
to_come='Fri, 01 Jan 2999 00:00:00 UTC'
gone='Sat, 01 Jan 2000 00:00:00 UTC'
plant covered bookworm "$to_come" amd64 arm64 armhf i386 ppc64el
plant covered trixie "$to_come" amd64 arm64 armel armhf i386 ppc64el riscv64 s390x
# Debian 12's long-term support drops armhf: armv7's archive moves on, with no edit.
plant dropped bookworm "$to_come" amd64 arm64 i386 ppc64el
plant dropped trixie "$to_come" amd64 arm64 armel armhf i386 ppc64el riscv64 s390x
plant ended bullseye - amd64 arm64 armhf i386
plant ended bookworm "$to_come" amd64 arm64 armhf i386
plant expired bookworm "$gone" amd64 arm64 armhf i386
plant expired trixie "$to_come" amd64 arm64 armhf i386

# Each row: the case, the processor, the suite expected (- for a refusal).
while read -r case architecture expected; do
  status=0
  got=$(debian_covering "$architecture" "$dir/$case" 2>"$dir/said") || status=$?
  if [ "$expected" = - ]; then
    if [ "$status" -eq 0 ] || ! grep -qF "no Debian security suite in $dir/$case covers $architecture" "$dir/said"; then
      echo "FAIL: $case, $architecture: chose ${got:-nothing} (status $status), and a refusal was expected"
      failures=$((failures + 1))
    fi
  elif [ "$got" != "$expected" ]; then
    echo "FAIL: $case, $architecture: chose ${got:-nothing}, expected $expected: $(<"$dir/said")"
    failures=$((failures + 1))
  fi
done <<'TABLE'
covered armhf bookworm
covered amd64 bookworm
covered armel trixie
covered riscv64 trixie
dropped armhf trixie
dropped amd64 bookworm
ended armhf bookworm
expired armhf trixie
covered mips64el -
TABLE
[ "$failures" -eq 0 ] && echo "every processor's suite as expected"
