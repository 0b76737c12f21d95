#!/usr/bin/env bash
# The Debian packages, built from debian/ as Debian builds its own, in the release's root:
# --source makes the source package in build/debian/source: the .orig (the release's source
# archive, which leaves debian/ out), then with dpkg-buildpackage -S the .dsc and the
# .debian.tar.xz of debian/ as committed, but for debian/changelog, written from project() and
# CHANGELOG.md (every entry, this version's first), and the Maintainer put in debian/control.
# ARCH builds that architecture's package from the source package alone, unpacked in
# build/debian/ARCH: natively for this machine's architecture, cross with the cross and nocheck
# profiles for another. dpkg-buildpackage writes each build's .changes and .buildinfo beside it.
# A cross build's dpkg-shlibdeps reads the processor's runtimes from their packages, fetched in
# build/downloads/runtimes/ARCH and unpacked in build/debian/ARCH/runtimes (debian/rules), not
# installed beside the root's: for armel, mips64el, mipsel and s390x they cannot be, as their C
# library is Multi-Arch: same and Debian 12's security suite, whence the root's comes, no longer
# covers them; and where they can, the root's /etc/ld.so.cache then names them, which the cross
# presets' tests under qemu load in place of their own (ppc64le's crashed).
# SOURCE_DATE_EPOCH is the commit's time, from which every stamp comes. DEB_BUILD_OPTIONS is
# passed on (build.sh's rebuilds give nocheck).
# Usage: bash release/deb.sh --source | ARCH
# RUBRICA_MAINTAINER: the packages' Maintainer, "Name <address>", which is the project owner's to
# give: a release of a tag needs it; a rehearsal without it keeps debian/control's marked stand-in.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
# shellcheck source=tools/project.sh
. tools/project.sh
# shellcheck source=.ci/packages.sh
. .ci/packages.sh
c_collation
fail() { echo "deb.sh: $*" >&2 && exit 1; }
[ $# -eq 1 ] || fail "usage: bash release/deb.sh --source | ARCH"
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
version=$(cmake -P tools/project_version.cmake)
source=build/debian/source
dsc=$PWD/$source/rubrica_$version-1.dsc
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-1}

# changelog MAINTAINER SUITE: debian/changelog, an entry for each of CHANGELOG.md's, newest first:
# "## Unreleased" is this version's; the first at the commit's time, the others at their date.
# Each paragraph and bullet of an entry is an item, its text folded to Debian's 80 columns.
changelog() {
  local line heading='' body=() first=true item
  # item: the item gathered so far, printed.
  item() {
    [ -n "$item" ] || return 0
    fold -s -w 76 <<<"$item" | sed 's/ *$//; 1s/^/  * /; 2,$s/^/    /'
    item=
  }
  entry() {
    local number=${heading%% - *} date=${heading#* - }
    [ "$heading" != Unreleased ] || { number=$version && date=; }
    $first || echo
    ! $first || date=@$SOURCE_DATE_EPOCH
    first=false
    printf 'rubrica (%s-1) %s; urgency=medium\n\n' "$number" "$2"
    item=
    for line in "${body[@]}"; do
      case $line in
      '') item ;;
      '- '*)
        item
        item=${line#- }
        ;;
      *) item+="${item:+ }${line#"${line%%[! ]*}"}" ;;
      esac
    done
    item
    date=$(LC_ALL=C date -u -R -d "${date:-@$SOURCE_DATE_EPOCH}")
    printf '\n -- %s  %s\n' "$1" "$date"
  }
  while IFS= read -r line; do
    if [[ $line == '## '* ]]; then
      [ -z "$heading" ] || entry "$@"
      heading=${line#'## '}
      body=()
    elif [ -n "$heading" ]; then
      body+=("$line")
    fi
  done <CHANGELOG.md
  [ -z "$heading" ] || entry "$@"
}

if [ "$1" = --source ]; then
  tag=$(git tag --points-at HEAD --list 'v[0-9]*.[0-9]*.[0-9]*')
  maintainer=${RUBRICA_MAINTAINER:-}
  if [ -z "$maintainer" ]; then
    [ -z "$tag" ] || fail "the release of $tag needs the packages' Maintainer: set RUBRICA_MAINTAINER=\"Name <address>\" (release/README.md)"
    maintainer=$(sed -n 's/^Maintainer: //p' debian/control)
  fi
  form='^[^<>]+ <[^<> ]+@[^<> ]+>$'
  [[ $maintainer =~ $form ]] ||
    fail "RUBRICA_MAINTAINER is \"$maintainer\", and Debian's Maintainer field is \"Name <address>\""
  rm -rf "$source"
  mkdir -p "$source"
  # git archive applies its own umask, 002, unless told.
  git -c tar.umask=0022 archive --format=tar.gz --prefix="rubrica-$version/" \
    -o "$source/rubrica_$version.orig.tar.gz" HEAD -- . ':(exclude)debian'
  tree=$source/rubrica-$version
  tar -xpzf "$source/rubrica_$version.orig.tar.gz" -C "$source"
  git -c tar.umask=0022 archive --format=tar HEAD debian | tar -xpf - -C "$tree"
  suite=$(debian_suite)
  changelog "$maintainer" "$suite" >"$tree/debian/changelog"
  sed -i "s/^Maintainer: .*/Maintainer: $maintainer/" "$tree/debian/control"
  # The modes as git gives them, whatever the umask.
  chmod -R u=rwX,go=rX "$tree"
  (cd "$tree" && dpkg-buildpackage -S -us -uc)
  echo "deb.sh: the source package, ${dsc##*/}, Maintainer: $maintainer"
  exit 0
fi

architecture=$1
[ -f "$dsc" ] || fail "${dsc#"$PWD/"} is not there: make the source package first (bash release/deb.sh --source)"
dir=build/debian/$architecture
rm -rf "$dir"
mkdir -p "$dir"
dpkg-source -x "$dsc" "$dir/rubrica-$version"
unpacked=()
native=$(dpkg --print-architecture)
if [ "$architecture" != "$native" ]; then
  runtimes=build/downloads/runtimes/$architecture
  compgen -G "$runtimes/*.deb" >/dev/null ||
    fail "$runtimes holds none of the runtimes' packages that the $architecture package's Depends are read from: release/make.sh fetches them"
  for deb in "$runtimes"/*.deb; do
    unpacked+=("$PWD/$dir/runtimes/$(basename "$deb" .deb)")
    mkdir -p "${unpacked[-1]}" && dpkg-deb -R "$deb" "${unpacked[-1]}"
  done
fi
if [ "$architecture" = "$native" ]; then
  (cd "$dir/rubrica-$version" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b)
else
  (cd "$dir/rubrica-$version" && DEB_BUILD_OPTIONS="parallel=$jobs nocheck" \
    RUBRICA_UNPACKED_RUNTIMES="${unpacked[*]}" dpkg-buildpackage -us -uc -b "-a$architecture" -Pcross,nocheck)
fi
depends=$(dpkg-deb --field "$dir/rubrica_$version-1_$architecture.deb" Depends)
echo "deb.sh: $dir/rubrica_$version-1_$architecture.deb, Depends: $depends"
