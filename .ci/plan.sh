#!/usr/bin/env bash
# The plan of a run of .ci/run, sourced by it: which tasks run, in which order, with what share
# of the jobs. Reads no machine and runs nothing, so that tests/ci_plan.sh proves it without a
# build.
# shellcheck disable=SC2154 # the arrays .ci/run (or the test) sets

# plan JOBS: the tasks, a line each, NAME or NAME:WEIGHT, the longest first, for the names given
# (the array names; none: every step and workflow preset) less those the array skipped names.
# The other arrays: steps (the steps that are not presets), presets (the workflow presets),
# archives (the package presets) and longest (the longest tasks, slowest first). The release
# runs each package preset's workflow itself, in the preset's own tree, build/PRESET: a package
# preset named beside it is left to it, saying so, so that no two tasks build one tree at once. A
# name given twice runs once. The release takes half the jobs and one more, every other task one.
# Fails, saying why, on a name that is no step or preset, and when nothing is left.
plan() {
  local jobs=$1 name
  local -a chosen=() tasks=()
  local -A seen=()
  for name in "${names[@]}" "${skipped[@]}" "${longest[@]}"; do
    [[ " ${steps[*]} ${presets[*]} " == *" $name "* ]] && continue
    if [[ " ${longest[*]} " == *" $name "* ]]; then
      echo ".ci/run's list of the longest steps names $name, which is no step or workflow preset: rename or drop it" >&2
    else
      echo "no step or workflow preset is called $name: \`bash .ci/run --help\` lists them" >&2
    fi
    return 1
  done
  if [ ${#names[@]} -eq 0 ]; then
    # No name: all, the package presets left to the release.
    chosen=("${steps[@]}")
    for name in "${presets[@]}"; do
      [[ " ${archives[*]} " == *" $name "* ]] || chosen+=("$name")
    done
  else
    chosen=("${names[@]}")
  fi
  for name in "${chosen[@]}"; do
    [[ " ${skipped[*]} " != *" $name "* ]] || continue
    if [[ " ${archives[*]} " == *" $name "* && " ${chosen[*]} " == *" release "* &&
      " ${skipped[*]} " != *" release "* ]]; then
      echo "$name: left to the release, which builds it in build/$name" >&2
      continue
    fi
    tasks+=("$name")
  done
  [ ${#tasks[@]} -gt 0 ] || {
    echo "every step is skipped" >&2
    return 1
  }
  for name in "${longest[@]}" "${tasks[@]}"; do
    [[ " ${tasks[*]} " == *" $name "* && -z "${seen[$name]+x}" ]] || continue
    seen[$name]=1
    if [ "$name" = release ]; then
      echo "release:$((jobs / 2 + 1))"
    else
      echo "$name"
    fi
  done
}
