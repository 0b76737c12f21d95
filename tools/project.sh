#!/usr/bin/env bash
# The shell functions that CI's and the release's scripts share: what the program prints, the
# README's commands, tasks run at once within a budget of jobs, the presets and what their
# compilers link in. Sourced by .ci/run, release/make.sh and release/build.sh, with
# tools/debian.sh, which it sources.
# shellcheck source=tools/debian.sh
. "$(dirname "${BASH_SOURCE[0]}")/debian.sh"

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

# row NAME: the Debian packages of NAME's row of .ci/packages.sh's table (sourced first), a Linux
# cross preset's compiler added.
row() {
  local compiler
  # Called where a failure is tested (row ... || return 1), where set -e does not stop it.
  [ -n "${packages[$1]+x}" ] || {
    fail "$1 has no row in .ci/packages.sh's table of packages: add [$1]=\"...\" with every Debian package it uses"
    return 1
  }
  compiler=$(cross_package "$(preset_compiler "$1")")
  echo "${packages[$1]}${compiler:+ $compiler}"
}

# cross_package COMPILER: g++-TRIPLET, the Debian package of a Linux cross compiler TRIPLET-g++,
# whatever its ABI's suffix (gnueabihf, gnuabi64); nothing for any other compiler.
cross_package() { LC_ALL=C sed -n 's/^\([a-z0-9_]*-linux-gnu[a-z0-9]*\)-g++$/g++-\1/p' <<<"$1"; }

# copy_tracked DIR [--others]: the files git tracks, as the working tree has them, copied into
# DIR; with --others, the new files git does not ignore too. The one way the scripts make a copy
# of the sources as a clone holds them.
copy_tracked() {
  local dir=$1 file
  shift
  git ls-files -z --cached ${1:+--others --exclude-standard} | while IFS= read -r -d '' file; do
    [ ! -e "$file" ] || { mkdir -p "$dir/$(dirname "$file")" && cp -P -- "$file" "$dir/$file"; }
  done
}

# rows_packages NAME...: the Debian packages of the NAMEs' rows together, a line each, each once.
rows_packages() {
  local name line rows=()
  for name in "$@"; do
    line=$(row "$name") || return 1
    rows+=("$line")
  done
  printf '%s\n' "${rows[@]}" | tr ' ' '\n' | sed '/^$/d' | sort -u
}

# presets KIND: the names of the presets of that kind (workflow, package), a line each.
presets() { cmake --list-presets="$1" | sed -n 's/^  "\([^"]*\)".*/\1/p'; }

# release_suite: the code name of the Debian release the release is made in (its root's, and its
# programs' C library's but where a preset names another): RUBRICA_RELEASE_SUITE, whose one home
# is CMakePresets.json's hidden release preset.
release_suite() {
  local preset
  preset=$(presets package | sed -n 1p)
  cmake --preset "$preset" -N 2>/dev/null | sed -n 's/^  RUBRICA_RELEASE_SUITE="\(.*\)"$/\1/p'
}

# cpack_setting PRESET NAME: a setting of the preset's CPack configuration, once configured.
cpack_setting() { sed -n "s/^set($2 \"\(.*\)\")\$/\1/p" "build/$1/CPackConfig.cmake"; }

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

