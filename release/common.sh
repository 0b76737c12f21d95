#!/usr/bin/env bash
# The shell functions that more than one of the project's scripts needs: what the program prints,
# the README's commands, the presets, and what they ask of Debian (its archive, an apt state of
# their own, the package that holds a file). Sourced by .ci/run, release/make.sh and
# release/build.sh; CMake runs one as `bash release/common.sh FUNCTION ARGUMENT...`.
# Every apt and dpkg output read here is read in the C locale (LC_ALL=C before the command):
# apt translates its words (Candidate: is Kandidat: in Swedish), dpkg its diversion lines. What
# is only shown stays in the user's language.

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

# at_once LIMIT LOGS FUNCTION NAME[:WEIGHT]...: runs `FUNCTION NAME JOBS` for each NAME in the
# background, in the order given, as many at once as their weights (1 unless given, at most
# LIMIT) fit in LIMIT; JOBS is its weight, for its own tools' parallel jobs. Each has a TMPDIR of
# its own, and its output in LOGS/NAME.log. A line says when each starts and ends, with
# its time, after the word in at_once_label. When one fails, its log is printed whole, no other
# starts, those running are waited for, and it returns 1. Then a table: each one's start within
# the run and its time.
at_once() {
  local limit=$1 logs=$2 function=$3 task name weight free pid status dir failed=false begin=$SECONDS
  local label=${at_once_label:-===}
  local -a queue=("${@:4}") order=()
  local -A running=() weights=() started=() took=()
  mkdir -p "$logs"
  free=$limit
  while [ ${#queue[@]} -gt 0 ] || [ ${#running[@]} -gt 0 ]; do
    while ! $failed && [ ${#queue[@]} -gt 0 ]; do
      task=${queue[0]}
      name=${task%%:*}
      weight=1
      [ "$task" = "$name" ] || weight=${task#*:}
      [ "$weight" -le "$limit" ] || weight=$limit
      [ "$weight" -le "$free" ] || break
      queue=("${queue[@]:1}")
      free=$((free - weight))
      (
        dir=$(mktemp -d)
        trap 'rm -rf "$dir"' EXIT
        TMPDIR=$dir "$function" "$name" "$weight"
      ) >"$logs/$name.log" 2>&1 </dev/null &
      running[$!]=$name
      weights[$name]=$weight
      started[$name]=$((SECONDS - begin))
      order+=("$name")
      echo "$label $name: started, $weight of $limit jobs (log: $logs/$name.log)"
    done
    [ ${#running[@]} -gt 0 ] || break
    status=0
    wait -n -p pid "${!running[@]}" || status=$?
    name=${running[$pid]}
    unset "running[$pid]"
    free=$((free + weights[$name]))
    took[$name]=$((SECONDS - begin - started[$name]))
    if [ "$status" -eq 0 ]; then
      echo "$label $name: passed in ${took[$name]} s"
    else
      failed=true
      echo "$label $name: FAILED in ${took[$name]} s, exit status $status; its log, $logs/$name.log:" >&2
      cat "$logs/$name.log" >&2
      echo "$label $name: FAILED (its log is above)" >&2
    fi
  done
  printf '%-24s %8s %8s\n' "$label" 'start, s' 'time, s'
  for name in "${order[@]}"; do
    printf '%-24s %8s %8s\n' "$name" "${started[$name]}" "${took[$name]:--}"
  done
  [ ${#queue[@]} -eq 0 ] || echo "$label not started, as a step failed: ${queue[*]%%:*}" >&2
  ! $failed
}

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
    found=$(export LC_ALL=C && { dpkg-query --search "$real" 2>/dev/null ||
      dpkg-query --search "${real#/usr}" 2>/dev/null || dpkg-query --search "$file" 2>/dev/null; }) || {
      echo "no installed Debian package holds $file" >&2
      return 1
    }
    grep -v '^diversion ' <<<"$found" | sed 's/: .*//; s/, /\n/g'
  done | sort -u
}

# debian_suite: the code name of this machine's Debian release.
debian_suite() { sed -n 's/^VERSION_CODENAME=//p' /etc/os-release; }

# debian_archive [security]: the address of Debian's archive (or of its security archive), as
# this machine's apt sources name it for the machine's own release. apt reads the sources, in
# either format; an address is never written in the project.
debian_archive() {
  local suite address
  suite=$(debian_suite)${1:+-$1}
  address=$(LC_ALL=C apt-get update --print-uris 2>/dev/null |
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
# cache (kept, whatever the machine's apt configuration says, so that each call need not build it
# again): the machine's own sources, lists, cache and architectures are neither used nor changed.
debian_apt() {
  local state=$1 command=$2 architecture
  architecture=$(cat "$state/architecture")
  shift 2
  "$command" -q -o Dir::State="$state" -o Dir::Cache="$state" \
    -o Dir::Cache::pkgcache=pkgcache.bin -o Dir::Cache::srcpkgcache=srcpkgcache.bin \
    -o Dir::Etc::SourceList="$state/sources.list" -o Dir::Etc::SourceParts="$state/none" \
    -o Dir::Etc::Preferences="$state/none" -o Dir::Etc::PreferencesParts="$state/none" \
    -o APT::Architectures::="$architecture" -o APT::Architecture="$architecture" "$@"
}

# debian_apt_state STATE ARCHITECTURE SUITE: an apt state in the folder STATE for Debian's
# ARCHITECTURE packages of SUITE and its security suite, from the archive this machine's apt
# sources name, with its lists brought up to date: failing when any cannot be.
debian_apt_state() {
  local archive security keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  archive=$(debian_archive) && security=$(debian_archive security) || return 1
  mkdir -p "$1/lists/partial" "$1/archives/partial" "$1/none"
  echo "$2" >"$1/architecture"
  echo "$3" >"$1/suite"
  printf 'deb [arch=%s signed-by=%s] %s %s main\n' "$2" "$keyring" "$archive" "$3" \
    "$2" "$keyring" "$security" "$3-security" >"$1/sources.list"
  debian_apt "$1" apt-get update -qq --error-on=any >/dev/null
}

# debian_newest STATE PACKAGE...: for each PACKAGE (an architecture after a colon is left out:
# the state has one) that the apt state STATE serves, a line "PACKAGE VERSION" with its newest
# version: apt's candidate, as nothing is installed in the state.
debian_newest() {
  local state=$1
  shift
  LC_ALL=C debian_apt "$state" apt-cache policy "${@%%:*}" 2>/dev/null |
    awk '/^[^ ].*:$/ { package = substr($0, 1, length($0) - 1) }
         /^  Candidate: / && $2 != "(none)" { print package, $2 }'
}

# debian_libc_version STATE: the version of Debian's C library a release links, of the apt state
# STATE's architecture and release: the newest libc6-dev at which its source, glibc-source, is
# served too, as a security suite can run ahead of one architecture's build. This is the rule's
# one home: the build (debian_libc) and the watch (updates.sh) both ask it.
debian_libc_version() {
  local version best='' sources
  sources=$(LC_ALL=C debian_apt "$1" apt-cache madison glibc-source | awk '{ print $3 }')
  for version in $(LC_ALL=C debian_apt "$1" apt-cache madison libc6-dev | awk '{ print $3 }'); do
    grep -qxF -- "$version" <<<"$sources" || continue
    if [ -z "$best" ] || dpkg --compare-versions "$version" gt "$best"; then
      best=$version
    fi
  done
  [ -n "$best" ] || {
    echo "Debian $(cat "$1/suite") serves no libc6-dev:$(cat "$1/architecture") whose glibc-source is served too" >&2
    return 1
  }
  echo "$best"
}

# debian_libc STATE ARCHITECTURE SUITE DEBS: downloads into the folder DEBS Debian's C library
# for ARCHITECTURE from SUITE (libc6-dev, with linux-libc-dev for its headers), at the version
# debian_libc_version gives. STATE is the apt state made for it, which finds the source later.
debian_libc() {
  local version
  debian_apt_state "$1" "$2" "$3"
  version=$(debian_libc_version "$1")
  (cd "$4" && debian_apt "$1" apt-get download -qq "libc6-dev=$version" linux-libc-dev)
}

# preset_compiler PRESET: the C++ compiler a configure preset names, its macros expanded.
preset_compiler() {
  { cmake --preset "$1" -N 2>/dev/null || true; } | sed -n 's/^  CMAKE_CXX_COMPILER="\(.*\)"$/\1/p'
}

# release_runtimes: the installed Debian packages whose runtimes the package presets' compilers
# link into the programs (libstdc++ and libgcc, of GCC and of each cross compiler, and
# MinGW-w64's), a name a line, each once: the release checks that each is the newest served.
release_runtimes() {
  local preset compiler file files
  for preset in $(presets package); do
    compiler=$(preset_compiler "$preset")
    files=()
    for file in libstdc++.a libgcc_eh.a libwinpthread.a libmsvcrt.a \
      "$("$compiler" -print-libgcc-file-name)"; do
      file=$("$compiler" -print-file-name="$file")
      [ "${file#/}" = "$file" ] || files+=("$file")
    done
    debian_owners "${files[@]}"
  done | sort -u
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  "$@"
fi
