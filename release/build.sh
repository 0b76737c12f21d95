#!/usr/bin/env bash
# Builds the release's files in build/release, without their tests: the Debian source package
# (deb.sh --source), then each package preset's archive (configured with BUILD_TESTING=OFF, built
# and packed in build/PRESET) and each Debian package (deb.sh ARCH, in build/debian/ARCH), as many
# at once as the jobs allow, each's output in build/logs/archives/NAME.log, printed if it fails;
# then the apt repository (repository.sh), the source archive, the buildinfo, the source of each
# C library linked in statically, and SHA256SUMS; and build/compared, what the rebuilds compare: every release file but the Debian
# builds' .changes and .buildinfo, which record each build and differ by design, with their lines
# left out of its SHA256SUMS. make.sh builds each archive or package so as a chain of its own,
# then the rest (--files); the rebuilds that check the bytes run it whole.
# Usage: bash release/build.sh [-j JOBS]       all of it: JOBS at once (default: nproc)
#        bash release/build.sh --archive NAME    a package preset's archive alone, in build/NAME,
#                                                or a Debian package's (deb-ARCH), once the
#                                                source package is made (deb.sh --source)
#        bash release/build.sh --files           the rest, from the archives and packages built
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
# shellcheck source=tools/project.sh
. tools/project.sh
c_collation
package_presets=$(presets package)
mapfile -t archives <<<"$package_presets"
# The Debian packages, deb-ARCH for each of deb_architectures.
# shellcheck source=.ci/packages.sh
. .ci/packages.sh
debs=("${deb_architectures[@]/#/deb-}")
usage="usage: bash release/build.sh [-j JOBS | --archive PRESET | --files]"

# archive NAME [JOBS]: configures, builds and packs its archive or Debian package, with JOBS
# parallel jobs.
archive() {
  if [[ $1 == deb-* ]]; then
    CMAKE_BUILD_PARALLEL_LEVEL=${2:-${CMAKE_BUILD_PARALLEL_LEVEL:-1}} bash release/deb.sh "${1#deb-}"
    return
  fi
  cmake --preset "$1" -DBUILD_TESTING=OFF
  CMAKE_BUILD_PARALLEL_LEVEL=${2:-${CMAKE_BUILD_PARALLEL_LEVEL:-1}} cmake --build --preset "$1"
  cpack --preset "$1"
}

case ${1:-} in
--archive)
  [ $# -eq 2 ] || { echo "$usage" >&2 && exit 2; }
  archive "$2"
  exit 0
  ;;
--files) [ $# -eq 1 ] || { echo "$usage" >&2 && exit 2; } ;;
-j | '')
  # The rebuilds compare bytes, which the packages' tests do not change: those ran in the
  # release's own build and in its rebuild from the source package. Under reprotest's variations
  # a closed standard output was found written to (EndToEnd.ClosedStdoutFails).
  export DEB_BUILD_OPTIONS=nocheck
  jobs=${2:-$(nproc)}
  [ $# -eq 0 ] || [[ $# -eq 2 && $jobs =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2 && exit 2; }
  mkdir -p build/logs
  bash release/deb.sh --source >build/logs/deb-source.log 2>&1 || {
    cat build/logs/deb-source.log >&2
    exit 1
  }
  at_once_label=build.sh: at_once phase "$jobs" build/logs/archives archive "${archives[@]}" "${debs[@]}"
  ;;
*) echo "$usage" >&2 && exit 2 ;;
esac

# debian_packages FILE...: the Debian package of each file, with its version, a line each.
debian_packages() {
  # shellcheck disable=SC2016 # dpkg-query's own fields, not the shell's
  debian_owners "$@" | xargs env LC_ALL=C dpkg-query --show --showformat=' ${Package} (= ${Version}),\n' |
    sed '$ s/,$//'
}

rm -rf build/release
mkdir -p build/release build/libc-source
for preset in "${archives[@]}"; do
  archive=$(cpack_setting "$preset" CPACK_PACKAGE_FILE_NAME)
  cp "build/$preset/$archive".* build/release/
done
version=$(cpack_setting "${archives[0]}" CPACK_PACKAGE_VERSION)
# The source package, whose .orig is the source archive too, and each package, with each build's
# .changes and .buildinfo.
cp build/debian/source/rubrica_"$version"{.orig.tar.gz,-1.dsc,-1.debian.tar.xz,-1_source.changes,-1_source.buildinfo} \
  build/release/
cp "build/release/rubrica_$version.orig.tar.gz" "build/release/rubrica-$version.tar.gz"
for preset in "${debs[@]}"; do
  cp "build/debian/${preset#deb-}"/rubrica_*.{deb,changes,buildinfo} build/release/
done
# The apt repository of them all, the keyring package and rubrica.sources.
bash release/repository.sh build/release >build/logs/repository.log 2>&1 || {
  cat build/logs/repository.log >&2
  exit 1
}

# A C library linked in statically goes out with its exact source, or no release is made: the
# release's fetch phase downloads it into build/libc-source (make.sh).
for preset in "${archives[@]}"; do
  [ -f "build/$preset/static-libc.txt" ] || continue
  read -r package libc_version source <"build/$preset/static-libc.txt"
  if [ "$source" != glibc ]; then
    echo "$preset links $package $libc_version statically, and its source ($source) is not to be had: the release carries only glibc's, so link $preset against Debian's glibc (RUBRICA_LIBC_ARCHITECTURE, release/README.md)" >&2
    exit 1
  fi
  deb=build/libc-source/glibc-source_${libc_version}_all.deb
  [ -f "$deb" ] || {
    echo "$preset links $package $libc_version statically, and build/libc-source holds no glibc-source of that version: release/make.sh's fetch phase downloads the source of each C library it gives the trees, so build them from what it fetched (run make.sh)" >&2
    exit 1
  }
  cp "$deb" build/release/
done

# What the buildinfo says of the build: its commit, machine, packers and suites.
commit=$(git rev-parse HEAD)
architecture=$(dpkg --print-architecture)
distribution=$(debian_os_release PRETTY_NAME)
packers=()
for tool in cmake tar gzip zip git; do
  path=$(command -v "$tool") || { echo "build.sh packs with $tool, which is not on PATH" >&2 && exit 1; }
  packers+=("$path")
done
packed_with=$(debian_packages "${packers[@]}")
suites=$(sed -n 's/^deb [^ ]* \([^ ]*\) .*/\1/p' /etc/apt/sources.list)
# Each file it describes, by the three checksums deb-buildinfo(5) requires: every release file
# but those that record one build (the Debian builds' .changes and .buildinfo).
# The repository's files are the release's, but for its indices, which only apt reads.
described=()
for file in build/release/*; do
  [[ -d $file || $file == build/release/rubrica_*.changes || $file == build/release/rubrica_*.buildinfo ]] ||
    described+=("${file##*/}")
done
# checksums TOOL: a line for each described file, " SUM SIZE NAME".
checksums() {
  local file sum size
  for file in "${described[@]}"; do
    sum=$("$1" "build/release/$file")
    size=$(stat -c %s "build/release/$file")
    printf ' %s %s %s\n' "${sum%% *}" "$size" "$file"
  done
}
{
  printf 'Format: 1.0\nSource: rubrica\nVersion: %s\nGit-Commit: %s\n' "$version" "$commit"
  printf 'Checksums-Md5:\n'
  checksums md5sum
  printf 'Checksums-Sha1:\n'
  checksums sha1sum
  printf 'Checksums-Sha256:\n'
  checksums sha256sum
  printf 'Build-Architecture: %s\n' "$architecture"
  printf 'Build-Distribution: %s\n' "$distribution"
  printf 'Environment:\n SOURCE_DATE_EPOCH="%s"\n' "$SOURCE_DATE_EPOCH"
  printf 'Packed-With:\n%s\n' "$packed_with"
  # The root it was built in (make.sh's): its suites, and every package installed in it, as
  # Debian's own buildinfo files list their build environment.
  printf 'Build-Suites: %s\n' "${suites//$'\n'/ }"
  printf 'Installed-Build-Depends:\n'
  # shellcheck disable=SC2016 # dpkg-query's own fields, not the shell's
  # Each package by its name, and one of another architecture than the root's (i386's, beside
  # amd64's of the same name) by NAME:ARCH, as dpkg names it.
  LC_ALL=C dpkg-query --show --showformat='${db:Status-Abbrev} ${binary:Package} (= ${Version}),\n' |
    sed -n 's/^ii  */ /p' | sed '$ s/,$//'
  for preset in "${archives[@]}"; do
    archive=$(cpack_setting "$preset" CPACK_PACKAGE_FILE_NAME)
    # The archive is the file of its name that is not its bill.
    for file in build/release/"$archive".*; do
      [ "$file" = "build/release/$archive.cdx.json" ] || printf '\nArchive: %s\n' "${file##*/}"
    done
    printf 'Bill: %s\n' "$archive.cdx.json"
    cat "build/$preset/build-packages.txt"
  done
  # A Debian package bundles nothing, so it has no bill: its paragraph names what it depends on.
  for preset in "${debs[@]}"; do
    for file in "build/debian/${preset#deb-}"/rubrica_*.deb; do
      printf '\nArchive: %s\n' "${file##*/}"
      LC_ALL=C dpkg-deb --field "$file" Depends | sed 's/^/Depends: /'
    done
  done
} >"build/release/rubrica-$version.buildinfo"

# In the C locale, so that the lines are in the same order for every builder.
# shellcheck disable=SC2031 # this subshell's own locale, which orders its glob
# Every file, the repository's by their paths in it.
(cd build/release && export LC_ALL=C && find . -type f -printf '%P\n' | sort | xargs sha256sum -- >../SHA256SUMS &&
  mv ../SHA256SUMS .)
rm -rf build/compared
mkdir build/compared
for file in build/release/*; do
  [[ $file == build/release/rubrica_*.changes || $file == build/release/rubrica_*.buildinfo ]] ||
    cp -al "$file" build/compared/
done
rm build/compared/SHA256SUMS
grep -vE ' rubrica_[^ ]*\.(changes|buildinfo)$' build/release/SHA256SUMS >build/compared/SHA256SUMS
