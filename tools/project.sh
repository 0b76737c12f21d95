#!/usr/bin/env bash
# The shell functions that CI's and the release's scripts share, one concern a file, all sourced
# here: what Debian is asked (debian.sh), tasks run at once within their time limits (tasks.sh),
# what the presets say (presets.sh), the Debian packages of each step's row (rows.sh) and the
# release's suite and runtimes (release_suite.sh); and, in this file, what the program prints,
# the README's commands and the sources' work tree. Sourced by .ci/run, release/make.sh,
# release/build.sh, release/deb.sh and the scripts' tests.
rubrica_tools=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=tools/debian.sh
. "$rubrica_tools/debian.sh"
# shellcheck source=tools/tasks.sh
. "$rubrica_tools/tasks.sh"
# shellcheck source=tools/presets.sh
. "$rubrica_tools/presets.sh"
# shellcheck source=tools/rows.sh
. "$rubrica_tools/rows.sh"
# shellcheck source=tools/release_suite.sh
. "$rubrica_tools/release_suite.sh"
unset rubrica_tools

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

# git_work_tree SCRIPT: fails, saying why, unless the current folder is a git work tree that git
# reads for this user; SCRIPT, the caller, reads the sources through git, which would read nothing
# elsewhere. A clone another user owns is one, which git refuses until it is trusted.
git_work_tree() {
  local said
  said=$(LC_ALL=C git rev-parse --is-inside-work-tree 2>&1) && [ "$said" = true ] && return 0
  if [[ $said == *"dubious ownership"* ]]; then
    echo "$1 reads the sources through git, and git refuses $PWD, as another user owns it: if you trust it, run \`git config --global --add safe.directory $PWD\`, then $1 again" >&2
  else
    echo "$1 reads the sources through git, and $PWD is not a git work tree: run it in a clone" >&2
  fi
  return 1
}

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
