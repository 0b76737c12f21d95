#!/usr/bin/env bash
# The shell functions that more than one of the project's scripts needs: what the program prints,
# the README's commands, the presets, and what they ask of Debian (its archive, an apt state of
# their own, the package that holds a file). Sourced by .ci/run, release/make.sh and
# release/build.sh; CMake runs one as `bash release/common.sh FUNCTION ARGUMENT...`.

# rubrica_lines: the three lines rubrica prints, as a Unix program prints them.
rubrica_lines() { printf 'Caio\nPallino\nTrovato: Pinco\n'; }

# The README's commands, word for word: run, test, install, the static build and its install.
# .ci/run checks that README.md holds each; the release runs the first two in its source archive.
# shellcheck disable=SC2034 # used by the scripts that source this one
readme_commands=(
  'cmake -S . -B build && cmake --build build --config Release && build/rubrica'
  'cmake -S . -B build -DBUILD_TESTING=ON && cmake --build build --config Release && (cd build && ctest -C Release --output-on-failure)'
  'cmake --install build --config Release --prefix ~/.local'
  'cmake -S . -B build-static -DRUBRICA_STATIC=ON && cmake --build build-static --config Release'
  'cmake --install build-static --config Release --prefix ~/.local --strip'
)

# presets KIND: the names of the presets of that kind (workflow, package), a line each.
presets() { cmake --list-presets="$1" | sed -n 's/^  "\([^"]*\)".*/\1/p'; }

# cpack_setting PRESET NAME: a setting of the preset's CPack configuration, once configured.
cpack_setting() { sed -n "s/^set($2 \"\(.*\)\")\$/\1/p" "build/$1/CPackConfig.cmake"; }

# debian_owners FILE...: the installed Debian packages that hold the files, a name a line, each
# once. dpkg may know a file under /bin that merged /usr shows under /usr/bin, or by the name of
# the link that reached it.
debian_owners() {
  local file real found
  for file in "$@"; do
    real=$(readlink -f "$file")
    found=$(dpkg-query --search "$real" 2>/dev/null || dpkg-query --search "${real#/usr}" 2>/dev/null ||
      dpkg-query --search "$file" 2>/dev/null) || {
      echo "no installed Debian package holds $file" >&2
      return 1
    }
    grep -v '^diversion ' <<<"$found" | sed 's/: .*//; s/, /\n/g'
  done | sort -u
}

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
# cache: the machine's own sources, lists, cache and architectures are neither used nor changed.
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
