#!/usr/bin/env bash
# The checks of the documents. .ci/run sources this file. It runs both checks on every
# invocation, whatever steps it is given, before any step starts. check_documents checks what
# the documents repeat of the build and of .ci/packages.sh. check_paths checks that every path
# of the sources they name exists. Each failure says what to write.
# shellcheck disable=SC2154 # the data and functions of the files .ci/run sources

# What the documents repeat of the build and of .ci/packages.sh, each checked against its home,
# saying the line to write: the CMake floor (cmake_minimum_required) in the README's prerequisites,
# and no CMake file asking for less or ending its range of versions elsewhere; a row of the
# README's table of distributions for each Debian release there, and none other (each debian-N
# step checks the versions in its row); the README's list of the CMake versions CI builds with,
# which is the table's and the cmake-4 step's, the oldest first and the floor; no row of the
# README's table of release files for an archive no package preset makes; the scanner lines'
# Debian release; and no locale CI does not make. Given the tasks of the run, it lets a debian-N
# step run before its release's row is there.
check_documents() {
  local floor range line versions listed cmake_4 version file
  range=$(sed -n 's/^cmake_minimum_required(VERSION \([^)]*\))$/\1/p' CMakeLists.txt)
  floor=${range%%...*}
  [ -n "$floor" ] || fail "CMakeLists.txt has no line cmake_minimum_required(VERSION MIN...MAX)"
  versions=()
  for version in $(printf '%s\n' "${!debian_releases[@]}" | sort -n); do
    if ! line=$(grep "^| Debian $version (${debian_releases[$version]}) | " README.md); then
      # The step that finds the row's versions runs before the row is there, and names it.
      if [[ " $* " == *" debian-$version "* ]]; then
        echo "README.md's table of distributions has no row for Debian $version yet: the debian-$version step names it" >&2
        continue
      fi
      fail "README.md's table of distributions has no row for Debian $version: \`bash .ci/run debian-$version\` finds its versions and names the row to add"
    fi
    line=$(cut -d '|' -f 3 <<<"$line")
    versions+=("${line// /}")
  done
  local rows
  rows=$(sed -n 's/^| Debian \([0-9]*\) (.*/\1/p' README.md)
  for version in $rows; do
    [ -n "${debian_releases[$version]+x}" ] ||
      fail "README.md's table of distributions has a row for Debian $version, which .ci/packages.sh's debian_releases lacks: drop the row (a release Debian no longer serves is retired, CONTRIBUTING.md says how)"
  done
  cmake_4=$(sed -n 's/.*"cmake-runtime-linux-x64": "\([0-9.]*\)".*/\1/p' .ci/cmake-4/package.json)
  cmake_4=$(major_minor "$cmake_4")
  versions+=("$cmake_4")
  # shellcheck disable=SC2312 # .ci/run, which sources this file, sets pipefail
  rows=$(printf '%s\n' "${versions[@]}" | sort -u -V)
  mapfile -t versions <<<"$rows"
  listed="${versions[*]:0:${#versions[@]}-1}"
  listed="CI builds with CMake ${listed// /, } and ${versions[-1]}; the oldest"
  grep -q "^$listed" README.md ||
    fail "README.md's list of the CMake versions CI builds with must begin: $listed"
  [ "${versions[0]}" = "$floor" ] ||
    fail "the oldest CMake CI builds with is ${versions[0]}, and cmake_minimum_required says $floor: move the floor to ${versions[0]} (its lower bound), and this names the copies to change"
  line="Prerequisites: CMake $floor or newer"
  grep -q "^$line" README.md || fail "README.md's prerequisites must begin: $line"
  # Each row of the README's table of release files names an archive a package preset makes (each
  # preset's Archive.ReadmeVersion checks that its own row is there).
  local made=() system processor values preset package_presets
  package_presets=$(presets package)
  for preset in $package_presets; do
    values=$(cmake --preset "$preset" -N 2>/dev/null)
    system=$(sed -n 's/^  CMAKE_SYSTEM_NAME="\(.*\)"$/\1/p' <<<"$values")
    processor=$(sed -n 's/^  CMAKE_SYSTEM_PROCESSOR="\(.*\)"$/\1/p' <<<"$values")
    [ -n "$system" ] || system=$(uname -s)
    [ -n "$processor" ] || processor=$(uname -m)
    made+=("$system-$processor")
  done
  # shellcheck disable=SC2016 # the README's backquotes, not the shell's
  rows=$(sed -n 's/^| `rubrica-[0-9][0-9.]*-\([A-Za-z]*-[A-Za-z0-9_]*\)\.\(tar\.gz\|zip\)` |.*/\1/p' README.md)
  for line in $rows; do
    [[ " ${made[*]} " == *" $line "* ]] ||
      fail "README.md's table of release files has a row for rubrica-VERSION-$line, which no package preset makes (they make: ${made[*]}): drop the row"
  done
  # And a row for each Debian package, one per architecture of deb_architectures, and for no other.
  local debs expected
  # shellcheck disable=SC2016,SC2312 # the README's backquotes; .ci/run sets pipefail
  debs=$(sed -n 's/^| `rubrica_[0-9][0-9.]*-[0-9]*_\([a-z0-9]*\)\.deb` |.*/\1/p' README.md | sort)
  expected=$(printf '%s\n' "${deb_architectures[@]}" | sort)
  [ "$debs" = "$expected" ] ||
    fail "README.md's table of release files has rows for the Debian packages of ${debs//$'\n'/ }, and .ci/packages.sh's deb_architectures makes those of ${expected//$'\n'/ }: a row rubrica_VERSION-1_ARCH.deb for each, and no other"
  # The README's scanner lines name the Debian release of the release's suite.
  local suite number=''
  suite=$(release_suite)
  for version in "${!debian_releases[@]}"; do
    [ "${debian_releases[$version]}" != "$suite" ] || number=$version
  done
  [ -n "$number" ] || fail "the release's suite, $suite (RUBRICA_RELEASE_SUITE), is not in .ci/packages.sh's debian_releases: add it there"
  local lines=("trivy sbom --distro debian/$number rubrica-" "distro=debian-$number")
  for line in "${lines[@]}"; do
    grep -qF -- "$line" README.md ||
      fail "README.md's scanner lines must name the release's Debian, $number ($suite): write $line"
  done
  # Every locale a tracked file names is one CI makes (.ci/packages.sh's locales).
  local named files
  # shellcheck disable=SC2312 # .ci/run, which sources this file, sets pipefail
  rows=$(git grep -hoE '[a-z]{2}_[A-Z]{2}\.UTF-8' | sort -u)
  for named in $rows; do
    [[ " ${locales[*]} " != *" $named "* ]] || continue
    files=$(git grep -lF "$named")
    fail "${files//$'\n'/ } names the locale $named, which .ci/packages.sh's locales lacks: add it there, or name one of ${locales[*]}"
  done
  # No CMake file asks for less than the floor (one that did would be left behind when it moves),
  # and each range of versions ends where the project's does, which sets the policies.
  local asked low lowest wrong=() read=0
  # shellcheck disable=SC2312 # .ci/run, which sources this file, sets pipefail
  rows=$(git grep -oE '^ *cmake_minimum_required\(VERSION [0-9.]+(\.\.\.[0-9.]+)?\)' -- '*.cmake' '*CMakeLists.txt' |
    sed -E 's/: *cmake_minimum_required\(VERSION ([^)]*)\)$/:\1/')
  while IFS=: read -r file asked; do
    [ -n "$file" ] || continue
    read=$((read + 1))
    low=${asked%%...*}
    lowest=$(printf '%s\n' "$floor" "$low" | sort -V)
    [ "${lowest%%$'\n'*}" = "$floor" ] ||
      wrong+=("$file asks for CMake $low: raise it to $floor")
    [ "$low" = "$asked" ] || [ "${asked#*...}" = "${range#*...}" ] ||
      wrong+=("$file's range ends at ${asked#*...}: end it at ${range#*...}, as CMakeLists.txt's")
  done <<<"$rows"
  # CMakeLists.txt itself is among them: none read is a failure to read, not a pass.
  [ "$read" -gt 0 ] || fail "no tracked CMake file's cmake_minimum_required was read: this check of the floor read none"
  [ ${#wrong[@]} -eq 0 ] ||
    fail "$(printf '%s\n' "the CMake files' cmake_minimum_required against the floor, $floor, and the range, $range:" "${wrong[@]}")"
}


# check_paths: every path of the repository the documents name exists, so that a maintainer who
# follows them finds it: in README.md, CONTRIBUTING.md, release/README.md and the comment that
# opens each tracked script, each word that begins with a top-level folder of the sources (src/,
# tests/, release/, tools/, cmake/, .ci/), a glob matching at least one file. Build output
# (build/...), paths inside an archive and ~/... begin otherwise, and are left out.
check_paths() {
  local file word named missing=()
  # shellcheck disable=SC2312 # .ci/run, which sources this file, sets pipefail
  named=$(
    {
      for file in README.md CONTRIBUTING.md release/README.md; do
        sed "s|^|$file |" "$file"
      done
      git ls-files | grep -E '\.(sh|cmake|pl|js)$|^\.ci/run$' | grep -v '^tests/archive/cyclonedx/' |
        while read -r file; do
          awk -v file="$file" 'NR == 1 && /^#!/ { next } /^(#|\/\/)/ { print file, $0; next } { exit }' "$file"
        done
    } | LC_ALL=C grep -oE '^[^ ]+ |(^|[^A-Za-z0-9_./~-])(\.ci|src|tests|release|tools|cmake)/[A-Za-z0-9_./*+-]*' |
      awk '/ $/ { file = $1; next } { sub(/^[^.a-z]/, ""); sub(/[.,:;]+$/, ""); print file, $0 }' | sort -u
  )
  while read -r file word; do
    compgen -G "$word" >/dev/null || missing+=("$file: $word")
  done <<<"$named"
  [ ${#missing[@]} -eq 0 ] ||
    fail "the documents name paths that are not in the sources (mend the path, or the document):$(printf '\n  %s' "${missing[@]}")"
}
