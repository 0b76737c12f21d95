#!/usr/bin/env bash
# A test that hangs fails by its own name, under the limit tools/time_limits.txt gives it: in a
# scratch copy of the sources whose table gives the unit tests 4 s and the end-to-end tests 3 s,
# built with an emulator line that hangs once a flag file is there (after GoogleTest's discovery,
# which runs the test program too), a unit test and an end-to-end test each fail by CTest's
# timeout, each with its own row's limit. What ended is checked, never how long it took.
# Usage: bash tests/test_limits.sh SOURCE_DIR CXX_COMPILER
set -uo pipefail
fails() { echo "FAIL: $*" >&2 && exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$1" || exit 1
# shellcheck source=tools/project.sh
. tools/project.sh
c_collation
copy_tracked "$scratch/sources"
table=$scratch/sources/tools/time_limits.txt
grep -v '^test ' "$table" >"$table.new"
printf '%s\n' 'test EndToEnd.* 3' 'test * 4' >>"$table.new"
mv "$table.new" "$table"
# shellcheck disable=SC2016 # expanded by the emulator's shell
printf '%s\n' '[ ! -e "$(dirname "$0")/hang" ] || exec sleep 1000' 'exec "$@"' >"$scratch/hang.sh"
cmake -S "$scratch/sources" -B "$scratch/build" -DBUILD_TESTING=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER="$2" -DCMAKE_CROSSCOMPILING_EMULATOR="sh;$scratch/hang.sh" >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log" && fails "the scratch copy did not configure"; }
cmake --build "$scratch/build" --target rubrica rubrica_test >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log" && fails "the scratch copy did not build"; }

listed=$(ctest --test-dir "$scratch/build" -N)
unit=$(sed -n 's/^ *Test *#[0-9]*: \(PersonaTest\.[^ ]*\)$/\1/p' <<<"$listed" | head -n 1)
[ -n "$unit" ] || fails "GoogleTest's discovery found no PersonaTest case:"$'\n'"$listed"
end_to_end=EndToEnd.ExactOutput
touch "$scratch/hang"
# CTest's own default, past the rows' limits, for a test that was given none.
output=$(ctest --test-dir "$scratch/build" -j 2 --timeout 10 -V -R "^($unit|$end_to_end)\$" 2>&1)
status=$?
printf '%s\n' "$output"
[ "$status" -ne 0 ] || fails "ctest passed two tests that hang"
for row in "$unit 4" "$end_to_end 3"; do
  read -r name seconds <<<"$row"
  number=$(sed -n "s/^ *Start *\([0-9]*\): ${name//./\\.}\$/\1/p" <<<"$output")
  [ -n "$number" ] || fails "ctest did not start $name"
  grep -qxF "$number: Test timeout computed to be: $seconds" <<<"$output" ||
    fails "$name's limit is not $seconds s, its row's in tools/time_limits.txt"
  grep -qE "^ *[0-9]+/[0-9]+ Test +#$number: ${name//./\\.} .*\\*\\*\\*Timeout" <<<"$output" ||
    fails "$name hung, and did not fail by CTest's timeout under its own name"
done
echo "a unit test and an end-to-end test that hang each failed by its own name, under its own row's limit"
