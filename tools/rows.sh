#!/usr/bin/env bash
# The Debian packages each step uses: its row of .ci/packages.sh's table, with a Linux cross
# preset's compiler, and the rows of several steps together. Sourced by tools/project.sh.
# shellcheck disable=SC2312 # the scripts that source this file set pipefail

# row NAME: the Debian packages of NAME's row of .ci/packages.sh's table (sourced first), a Linux
# cross preset's compiler added.
row() {
  local compiler
  # Called where a failure is tested (row ... || return 1), where set -e does not stop it.
  [ -n "${packages[$1]+x}" ] || {
    fail "$1 has no row in .ci/packages.sh's table of packages: add [$1]=\"...\" with every Debian package it uses"
    return 1
  }
  compiler=$(preset_compiler "$1")
  compiler=$(cross_package "$compiler")
  echo "${packages[$1]}${compiler:+ $compiler}"
}

# cross_package COMPILER: g++-TRIPLET, the Debian package of a Linux cross compiler TRIPLET-g++,
# whatever its ABI's suffix (gnueabihf, gnuabi64); nothing for any other compiler.
cross_package() { LC_ALL=C sed -n 's/^\([a-z0-9_]*-linux-gnu[a-z0-9]*\)-g++$/g++-\1/p' <<<"$1"; }

# rows_packages NAME...: the Debian packages of the NAMEs' rows together, a line each, each once.
rows_packages() {
  local name line rows=()
  for name in "$@"; do
    # shellcheck disable=SC2310 # row returns at each failure itself
    line=$(row "$name") || return 1
    rows+=("$line")
  done
  printf '%s\n' "${rows[@]}" | tr ' ' '\n' | sed '/^$/d' | sort -u
}
