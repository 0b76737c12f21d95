#!/usr/bin/env bash
# The release's Debian suite, whose one home is the presets', and the runtimes the package presets'
# compilers link into the programs. Sourced by tools/project.sh.
# shellcheck disable=SC2312 # the scripts that source this file set pipefail

# release_suite: the code name of the Debian release the release is made in (its root's, and its
# programs' C library's but where a preset names another): RUBRICA_RELEASE_SUITE, whose one home
# is CMakePresets.json's hidden release preset.
release_suite() {
  local preset
  preset=$(presets package | sed -n 1p)
  preset_variable "$preset" RUBRICA_RELEASE_SUITE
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
