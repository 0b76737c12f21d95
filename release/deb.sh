#!/usr/bin/env bash
# Builds the Debian package of one architecture (that of a deb-ARCH preset) in build/deb-ARCH, as Debian
# builds its own: rubrica linked dynamically against the release's suite's C and C++ runtimes
# (the deb-ARCH preset), with dpkg-buildflags' flags; its Depends computed by dpkg-shlibdeps on
# this package's own program; its documents where Debian policy puts them, compressed with
# gzip -9n; packed by dpkg-deb as root:root, every time SOURCE_DATE_EPOCH, modes fixed and one
# compressor thread, so that the bytes are the same for every builder. Run in the release's root
# by build.sh, which puts the file in build/release.
# Usage: bash release/deb.sh ARCH
# RUBRICA_MAINTAINER: the package's Maintainer, "Name <address>", which is the project owner's to
# give: a release of a tag needs it; a rehearsal without it writes a marked stand-in.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
# shellcheck source=tools/project.sh
. tools/project.sh
c_collation
fail() { echo "deb.sh: $*" >&2 && exit 1; }
# Any architecture of a deb-ARCH configure preset.
[ $# -eq 1 ] || fail "usage: bash release/deb.sh ARCH (amd64, i386: each deb-ARCH preset's)"
architecture=$1
preset=deb-$architecture
tree=build/$preset
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
tag=$(git tag --points-at HEAD --list 'v[0-9]*.[0-9]*.[0-9]*')
maintainer=${RUBRICA_MAINTAINER:-}
if [ -z "$maintainer" ]; then
  [ -z "$tag" ] || fail "the release of $tag needs the package's Maintainer: set RUBRICA_MAINTAINER=\"Name <address>\" (release/README.md)"
  maintainer="rubrica rehearsal stand-in <rehearsal@example.org>"
fi
form='^[^<>]+ <[^<> ]+@[^<> ]+>$'
[[ $maintainer =~ $form ]] ||
  fail "RUBRICA_MAINTAINER is \"$maintainer\", and Debian's Maintainer field is \"Name <address>\""

# The flags of the package's architecture, CPPFLAGS with CXXFLAGS, which CMake does not read.
flags=$(dpkg-architecture "-a$architecture" -c dpkg-buildflags --export=sh 2>/dev/null)
eval "$flags"
export CXXFLAGS CPPFLAGS LDFLAGS
rm -rf "$tree"
cmake --preset "$preset" >/dev/null
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-1} cmake --build --preset "$preset" >/dev/null
stage=$PWD/$tree/stage
DESTDIR=$stage cmake --install "$tree" --strip >/dev/null
program=$stage/usr/bin/rubrica
[ -f "$program" ] || fail "cmake --install put no usr/bin/rubrica in $stage"

# Debian's places: the man page and the upstream changelog compressed, the README too (more than
# 4 kB), a Debian changelog of this package, and the copyright file, uncompressed.
version=$(cmake -P tools/project_version.cmake)
doc=$stage/usr/share/doc/rubrica
mv "$doc/CHANGELOG.md" "$doc/changelog"
date=$(LC_ALL=C date -u -d "@$SOURCE_DATE_EPOCH" -R)
suite=$(debian_suite)
printf 'rubrica (%s-1) %s; urgency=medium\n\n  * rubrica %s, packed for Debian; what changed is in changelog.gz.\n\n -- %s  %s\n' \
  "$version" "$suite" "$version" "$maintainer" "$date" >"$doc/changelog.Debian"
cp release/debian-copyright "$doc/copyright"
# lintian's overrides, each with its reason.
mkdir -p "$stage/usr/share/lintian/overrides"
cp release/debian-lintian-overrides "$stage/usr/share/lintian/overrides/rubrica"
gzip -9n "$doc/changelog" "$doc/changelog.Debian" "$doc/README.md" "$stage/usr/share/man/man1/rubrica.1"

# Depends, from the program's own libraries, as dpkg-shlibdeps reads a source tree's control.
mkdir -p "$tree/source/debian"
printf 'Source: rubrica\n\nPackage: rubrica\nArchitecture: any\n' >"$tree/source/debian/control"
depends=$(cd "$tree/source" && dpkg-architecture "-a$architecture" -c dpkg-shlibdeps -O "-e$program" 2>&1)
depends=$(sed -n 's/^shlibs:Depends=//p' <<<"$depends")
[ -n "$depends" ] || fail "dpkg-shlibdeps named no dependency of $program"

# What the package holds, as the same bytes for every builder: modes whatever the umask, and
# every time the commit's.
chmod -R u=rwX,go=rX "$stage"
chmod 0755 "$program"
mkdir -p "$stage/DEBIAN"
# Installed-Size as dpkg-gencontrol counts it: each file's size in KiB, rounded up, and one KiB
# for anything else; the disk's own blocks differ with its file system.
size=$(cd "$stage" && find usr -printf '%y %s\n' |
  awk '{ total += $1 == "f" ? int(($2 + 1023) / 1024) : 1 } END { print total }')
cat >"$stage/DEBIAN/control" <<EOF
Package: rubrica
Version: $version-1
Architecture: $architecture
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends
Section: utils
Priority: optional
Description: phone book of two persons, filed by surname
 rubrica keeps a phone book of persons in memory, filed by surname, and shows
 its two uses: it lists every entry in surname order and looks one surname up.
 Its two persons are fixed in the program; it reads no input.
EOF
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$stage" "$tree/rubrica_${version}-1_$architecture.deb" >/dev/null
echo "deb.sh: $tree/rubrica_${version}-1_$architecture.deb, Depends: $depends"
