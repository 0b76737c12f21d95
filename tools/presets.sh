#!/usr/bin/env bash
# What the presets say, read through CMake: their names by kind, a configure preset's cache
# variables and compiler, and a configured tree's CPack settings. Sourced by tools/project.sh.
# shellcheck disable=SC2312 # the scripts that source this file set pipefail

# presets KIND: the names of the presets of that kind (workflow, package), a line each.
presets() { cmake --list-presets="$1" | sed -n 's/^  "\([^"]*\)".*/\1/p'; }

# cpack_setting PRESET NAME: a setting of the preset's CPack configuration, once configured.
cpack_setting() { sed -n "s/^set($2 \"\(.*\)\")\$/\1/p" "build/$1/CPackConfig.cmake"; }

# preset_variable PRESET NAME: the cache variable a configure preset sets, its macros expanded
# (nothing where it sets none); preset_compiler PRESET: its C++ compiler.
preset_variable() {
  { cmake --preset "$1" -N 2>/dev/null || true; } | sed -n "s/^  $2=\"\(.*\)\"\$/\1/p"
}
preset_compiler() { preset_variable "$1" CMAKE_CXX_COMPILER; }
