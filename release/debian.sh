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

# debian_apt STATE COMMAND ARGUMENT...: apt-get or apt-cache (COMMAND) on the apt state in the
# folder STATE that debian_apt_state made, of one architecture, with its own sources, lists and
# cache: nothing of the machine's own apt is read or changed.
debian_apt() {
  local state=$1 command=$2 architecture
  architecture=$(cat "$state/architecture")
  shift 2
  "$command" -q -o Dir::State="$state" -o Dir::Cache="$state" \
    -o Dir::Etc::SourceList="$state/sources.list" -o Dir::Etc::SourceParts="$state/none" \
    -o Dir::Etc::Preferences="$state/none" -o Dir::Etc::PreferencesParts="$state/none" \
    -o APT::Architectures::="$architecture" -o APT::Architecture="$architecture" "$@"
}

# debian_apt_state STATE ARCHITECTURE SUITE: an apt state in the folder STATE for Debian's
# ARCHITECTURE packages of SUITE and its security suite, from the archive this machine's apt
# sources name, with its lists brought up to date.
debian_apt_state() {
  local archive security keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  archive=$(debian_archive) && security=$(debian_archive security) || return 1
  mkdir -p "$1/lists/partial" "$1/archives/partial" "$1/none"
  echo "$2" >"$1/architecture"
  printf 'deb [arch=%s signed-by=%s] %s %s main\n' "$2" "$keyring" "$archive" "$3" \
    "$2" "$keyring" "$security" "$3-security" >"$1/sources.list"
  debian_apt "$1" apt-get update -qq >/dev/null
}

# debian_libc STATE ARCHITECTURE SUITE DEBS: downloads into the folder DEBS Debian's C library
# for ARCHITECTURE from SUITE (libc6-dev, with linux-libc-dev for its headers), at the newest
# version at which its source, glibc-source, is served too: a security suite can run ahead of one
# architecture's build. STATE is the apt state made for it, which finds the source later.
debian_libc() {
  local version best='' sources
  debian_apt_state "$1" "$2" "$3"
  sources=$(debian_apt "$1" apt-cache madison glibc-source | awk '{ print $3 }')
  for version in $(debian_apt "$1" apt-cache madison libc6-dev | awk '{ print $3 }'); do
    grep -qxF -- "$version" <<<"$sources" || continue
    if [ -z "$best" ] || dpkg --compare-versions "$version" gt "$best"; then
      best=$version
    fi
  done
  [ -n "$best" ] || {
    echo "Debian $3 serves no libc6-dev:$2 whose glibc-source is served too" >&2
    return 1
  }
  (cd "$4" && debian_apt "$1" apt-get download -qq "libc6-dev=$best" linux-libc-dev)
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  "$@"
fi
