#!/usr/bin/env bash
# The plan of .ci/run (.ci/plan.sh) on a small project of steps and presets: for each row of names
# given, the tasks it starts, in order, with their shares of the jobs, and what it says. No two
# tasks may build one tree: a package preset named beside the release is left to it.
# Usage: bash tests/ci_plan.sh SOURCE_DIR
set -uo pipefail
# shellcheck source=.ci/plan.sh
. "$1/.ci/plan.sh"
steps=(release debian-7 debian-8 cmake-4 readme format)
presets=(gcc-12 memcheck static i686 windows)
archives=(static i686 windows)
longest=(release debian-7 memcheck)
failures=0

# check JOBS 'NAMES' 'SKIPPED' 'TASKS' 'SAID' [STATUS]: plan's lines for those names and skips
# (words), and what it says on stderr, its exit status 0 unless given.
check() {
  local out err status=0
  read -ra names <<<"$2"
  read -ra skipped <<<"$3"
  out=$(plan "$1" 2>"$TMPDIR/said") || status=$?
  err=$(cat "$TMPDIR/said")
  out=$(xargs <<<"$out")
  if [ "$out" != "$4" ] || [ "$err" != "$5" ] || [ "$status" -ne "${6:-0}" ]; then
    printf 'FAIL: -j %s, names (%s), skipped (%s):\n  tasks (%s), expected (%s)\n  said (%s), expected (%s)\n  status %s, expected %s\n' \
      "$1" "$2" "$3" "$out" "$4" "$err" "$5" "$status" "${6:-0}"
    failures=$((failures + 1))
  fi
}
TMPDIR=$(mktemp -d)
trap 'rm -rf "$TMPDIR"' EXIT

# Everything: the steps and the presets but the package presets, the longest first.
check 15 '' '' 'release:8 debian-7 memcheck debian-8 cmake-4 readme format gcc-12' ''
check 1 '' '' 'release:1 debian-7 memcheck debian-8 cmake-4 readme format gcc-12' ''
# A package preset beside the release is the release's; alone, or without it, its own.
check 4 'i686 release' '' 'release:3' 'i686: left to the release, which builds it in build/i686'
check 4 'release static windows gcc-12' '' 'release:3 gcc-12' 'static: left to the release, which builds it in build/static
windows: left to the release, which builds it in build/windows'
check 4 'i686 release' 'release' 'i686' ''
check 4 'i686 windows' '' 'i686 windows' ''
# A name twice runs once; the order given, but the longest first.
check 4 'gcc-12 format gcc-12 memcheck' '' 'memcheck gcc-12 format' ''
# Skipping leaves out; the full run without the release runs no package preset.
check 4 '' 'release debian-7 debian-8' 'memcheck cmake-4 readme format gcc-12' ''
check 4 'format' 'format' '' 'every step is skipped' 1
check 4 'gcc-99' '' '' "no step or workflow preset is called gcc-99: \`bash .ci/run --help\` lists them" 1
check 4 'format' 'gcc-99' '' "no step or workflow preset is called gcc-99: \`bash .ci/run --help\` lists them" 1
longest+=(clang-99)
check 4 'format' '' '' ".ci/run's list of the longest steps names clang-99, which is no step or workflow preset: rename or drop it" 1

[ "$failures" -eq 0 ] || exit 1
echo "every row planned as expected"
