#!/usr/bin/env bash
# Makes the release of HEAD in build/release and proves it: runs each package preset's workflow,
# whose tests check the archive it packs; builds the release's files from those trees (build.sh),
# the very archives tested among them; has the files built again under reprotest's variations and
# by another user, to the same bytes; follows the README's release lines as written; and builds
# the source archive where there is no git. release/README.md says why.
# Usage: bash release/make.sh      (the Debian packages: .ci/run's release row and the package
#                                   presets' rows; `bash .ci/run release` names what is missing)
set -euo pipefail
cd "$(dirname "$0")/.."
export CTEST_OUTPUT_ON_FAILURE=1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export TMPDIR=$tmp
fail() { echo "release: $*" >&2 && return 1; }
# cpack_setting PRESET NAME: a setting of the preset's CPack configuration.
cpack_setting() {
  sed -n "s/^set($2 \"\(.*\)\")\$/\1/p" "build/$1/CPackConfig.cmake"
}

[ -z "$(git status --porcelain)" ] ||
  fail "the working tree differs from HEAD, and a release is made of HEAD: commit or stash first"
# The commit's time, for every stamp; build.sh sets the same.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
mapfile -t archives < <(cmake --list-presets=package | sed -n 's/^  "\([^"]*\)".*/\1/p')
# Each package preset's workflow, from scratch (a tree built before the packages changed would
# not link again, and the rebuilds would differ from it): configure, build, pack, and the tests,
# which unpack the archive cpack left in the tree. The archives tested are kept aside.
mkdir "$tmp/tested"
for preset in "${archives[@]}"; do
  rm -rf "build/$preset"
  cmake --workflow --preset "$preset"
  cp "build/$preset/$(cpack_setting "$preset" CPACK_PACKAGE_FILE_NAME)".* "$tmp/tested/"
done
# The release's files, packed again in those trees without the tests: the same bytes as tested.
bash release/build.sh
for file in "$tmp/tested"/*; do
  cmp "$file" "build/release/${file##*/}" || fail "${file##*/} is not the archive that was tested"
done

# reprotest builds the release files again in a clone, varying time, time zone, locale, umask,
# build path, HOME, CPUs, environment, file order, host name and more, and compares every file,
# SHA256SUMS included, with the ones just tested. Its user_group variation cannot run with
# Debian 12's sudo: see below. disorderfs, which varies the file order, needs FUSE: a maintainer
# without it is told so, and CI fails without it.
variations=+all,-user_group
if ! [ -r /dev/fuse ] || ! [ -w /dev/fuse ]; then
  [ "${CI:-}" != true ] || fail "reprotest's file order variation needs /dev/fuse"
  echo "release: the file order is not varied: /dev/fuse is not open to this user"
  variations=$variations,-fileordering
fi
mkdir -p "$tmp/control/source-root/build"
cp -r build/release "$tmp/control/source-root/build/"
# clone_for_rebuild DIR: a clone of HEAD, given what the release downloaded (the C library
# sources, and each static cross preset's C library packages), so that it links the same and
# fetches nothing: apt cannot drop its privileges inside reprotest's namespaces.
clone_for_rebuild() {
  local preset
  git clone -q . "$1"
  mkdir -p "$1/build"
  cp -r build/libc-source "$1/build/"
  for preset in "${archives[@]}"; do
    [ ! -d "build/$preset/libc/debs" ] || {
      mkdir -p "$1/build/$preset/libc"
      cp -r "build/$preset/libc/debs" "$1/build/$preset/libc/"
    }
  done
}
clone_for_rebuild "$tmp/varied"
reprotest --verbosity=0 --diffoscope-arg=--text=- --control-build "$tmp/control" \
  --variations="$variations" -s "$tmp/varied" 'bash release/build.sh' 'build/release/*' ||
  fail "reprotest failed: the rebuild under other conditions gave other bytes, or did not run"

# The release files built by nobody, in a clone nobody owns, must be the same bytes.
# Its folder is in /tmp, which nobody can reach; TMPDIR may be a folder only its owner can.
if [ "$(id -u)" -eq 0 ]; then
  others=$(mktemp -d /tmp/rubrica-nobody.XXXXXX)
  trap 'rm -rf "$tmp" "$others"' EXIT
  chmod 755 "$others"
  clone_for_rebuild "$others/clone"
  mkdir "$others/tmp"
  chown -R nobody:nogroup "$others/clone" "$others/tmp"
  (cd "$others/clone" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME="$others/tmp" TMPDIR="$others/tmp" bash release/build.sh)
  diff -r build/release "$others/clone/build/release" ||
    fail "a build by another user gave other bytes"
else
  echo "release: the build by another user is left out: it needs root"
fi

# The README's release lines for Linux, word for word, in an empty folder holding only the
# release: the program prints its three lines, man shows its page and still finds the system's
# pages after. Then Windows' line that runs the program, under Wine's cmd.
fence='```'
dir=$(mktemp -d)
cp build/release/* "$dir"
lines=$(sed -n "/^On Linux/,/^$fence\$/p" README.md | sed "1,/^${fence}sh\$/d; \$d")
[ -n "$lines" ] || fail "README.md has no release lines for Linux"
printf '%s\n' "$lines"
(cd "$dir" && HOME=$dir MANPAGER=cat bash -euc "$lines"$'\n''manpath') >"$tmp/followed" ||
  fail "the README's release lines failed"
printf 'Caio\nPallino\nTrovato: Pinco\n' >"$tmp/expected"
grep -A2 -x Caio "$tmp/followed" | cmp - "$tmp/expected" || fail "rubrica did not print its lines"
grep -q '^ *rubrica - file two persons' "$tmp/followed" || fail "man rubrica did not show the page"
[[ ":$(tail -n1 "$tmp/followed"):" == *:/usr/share/man:* ]] ||
  fail "after the README's lines, man no longer finds the system's pages"

line=$(sed -n "/^${fence}bat\$/,/^$fence\$/p" README.md | grep -m1 'bin\\rubrica\.exe$')
[ -n "$line" ] || fail "README.md has no line that runs rubrica.exe"
dir=$(mktemp -d)
cmake -E chdir "$dir" cmake -E tar xf "$PWD/build/release/${line%%\\*}.zip"
(cd "$dir" && WINEPREFIX=$dir/wine WINEDEBUG=-all wine cmd /c "$line") >"$tmp/followed"
printf 'Caio\r\nPallino\r\nTrovato: Pinco\r\n' | cmp - "$tmp/followed" ||
  fail "under Wine, $line printed: $(cat "$tmp/followed")"

# The source archive, unpacked where there is no git: the README's run and test lines pass.
dir=$(mktemp -d)
source_archive=rubrica-$(cpack_setting "${archives[0]}" CPACK_PACKAGE_VERSION).tar.gz
cmake -E chdir "$dir" cmake -E tar xf "$PWD/build/release/$source_archive"
mapfile -t build_lines < <(sed -n 's/^    \(cmake -S \. -B build .*\)$/\1/p' README.md)
[ ${#build_lines[@]} -eq 2 ] || fail "README.md does not hold one run line and one test line"
for line in "${build_lines[@]}"; do
  (cd "$dir/${source_archive%.tar.gz}" && bash -c "$line")
done

(cd build/release && sha256sum -c --quiet SHA256SUMS)
ls -l build/release
