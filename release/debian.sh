#!/usr/bin/env bash
# What CI and the release ask of Debian, in one place: where this machine's apt reaches Debian's
# archive. Sourced by .ci/run and the release's scripts, or run as `bash release/debian.sh
# FUNCTION ARGUMENT...`.

# debian_archive [security]: the address of Debian's archive (or of its security archive), as
# this machine's apt sources name it for the machine's own release. apt reads the sources, in
# either format; an address is never written in the project.
debian_archive() {
  local suite address
  suite=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)${1:+-$1}
  address=$(apt-get update --print-uris 2>/dev/null |
    sed -n "s|^'\([^']*\)/dists/$suite/InRelease' .*|\1|p" | head -n 1)
  [ -n "$address" ] || {
    echo "this machine's apt sources name no Debian archive for $suite" >&2
    return 1
  }
  echo "$address"
}

# debian_serves ADDRESS SUITE: whether the archive at ADDRESS serves SUITE; when not, says whether
# the archive could not be reached or no longer has the suite.
debian_serves() {
  local status=0
  wget -q -O /dev/null "$1/dists/$2/InRelease" || status=$?
  case $status in
  0) return 0 ;;
  8) echo "$1 no longer serves $2 (no dists/$2/InRelease there)" >&2 ;;
  *) echo "$1 cannot be reached for $2 (wget's exit status $status)" >&2 ;;
  esac
  return 1
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  "$@"
fi
