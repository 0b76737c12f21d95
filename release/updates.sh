#!/usr/bin/env bash
# The watch: reads the bills of materials (*.cdx.json) in a release folder (a published
# release's downloaded files, or build/release) and asks Debian, through apt states of its own,
# whether a package a program bundles has a newer version for its architecture and Debian release,
# security suite included; the C library by the release's own rule (tools/debian.sh's
# debian_libc_version), and by its source too: behind as well when glibc has a newer version in
# that release for any processor, or when its processor has left that release's security
# coverage (debian_covering). For each that has: the archive, the package, the bundled version and the
# newest, then the whole changelog items naming a CVE from the entries after the bundled version,
# each once, where its fix came (cve_items.sh), read from the newer packages' .deb files (a
# rebuild's, such as a cross or MinGW runtime, compared with the version of the source it is
# built from). Runs as any user, changes nothing on the
# machine, and writes only in a temporary folder that it removes.
# Apart from those, a line "key: ..." says when the release's signing key, beside its files
# (rubrica-signing-key.asc), expires within 180 days, with the date and the step to take.
# Usage: bash release/updates.sh FOLDER
# Exit status: 0 when nothing has a newer version and the key does not expire soon, 1 when
# something has or it does, 2 on an error, named.
set -euo pipefail
shopt -s inherit_errexit
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/debian.sh
. "$here/../tools/debian.sh"
c_collation
error() {
  echo "updates: $*" >&2
  exit 2
}
[ $# -eq 1 ] || error "usage: bash release/updates.sh FOLDER"
[ -d "$1" ] || error "$1 is not a folder"
bills=("$1"/*.cdx.json)
[ -f "${bills[0]}" ] || error "$1 holds no bill of materials (*.cdx.json): download a release's files into it"
for tool in apt-get dpkg; do
  command -v "$tool" >/dev/null ||
    error "the watch asks Debian through apt states of its own, and needs a Debian machine's apt-get and dpkg (a Debian root or container will do, with CMake 3.25 or newer)"
done
# The bills are read by CMake's JSON parser, of CMake 3.25 or newer.
cmake_version=$(cmake --version 2>/dev/null | sed -n 's/^cmake version \([0-9][0-9.]*\).*/\1/p' || true)
if [ -z "$cmake_version" ] || dpkg --compare-versions "$cmake_version" lt 3.25; then
  error "the watch reads the bills with CMake 3.25 or newer, and this machine has ${cmake_version:-none}"
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export TMPDIR=$tmp

# The published key: its expiry, read by gpg, against 180 days from now.
expiring=0
if [ -f "$1/rubrica-signing-key.asc" ]; then
  command -v gpg >/dev/null || error "the watch reads the release's signing key with gpg (on Debian: gnupg)"
  key=$(LC_ALL=C gpg --batch --show-keys --with-colons --fixed-list-mode "$1/rubrica-signing-key.asc" 2>/dev/null) ||
    error "$1/rubrica-signing-key.asc cannot be read as an OpenPGP key"
  expires=$(awk -F: '$1 == "pub" { print $7; exit }' <<<"$key")
  fingerprint=$(awk -F: '$1 == "fpr" { print $10; exit }' <<<"$key")
  now=$(date +%s)
  if [ -n "$expires" ] && [ "$expires" -lt $((now + 180 * 86400)) ]; then
    expiring=1
    expires=$(date -u -d "@$expires" +%Y-%m-%d)
    echo "key: the release's signing key $fingerprint expires on $expires: renew it before then (release/README.md, The signing key), put it in release/KEYS again, and make a release"
  fi
fi

old_ifs=$IFS
IFS=';'
cmake -D BILLS="${bills[*]}" -P "$here/../tools/bill_packages.cmake" >"$tmp/packages" 2>"$tmp/error" || {
  said=$(grep -v '^ *$' "$tmp/error" | sed -n '2,3s/^ *//p' | paste -s -d ' ' || true)
  error "a bill cannot be read: $said"
}
IFS=$old_ifs

# An apt state for each architecture and suite the bills name, all made at once; arch-independent
# packages are asked of the machine's architecture, and so is a C library's source, for every
# processor.
machine=$(dpkg --print-architecture)
declare -A making
while IFS=$'\t' read -r _ package architecture _ suite _; do
  [ "$architecture" != all ] || architecture=$machine
  asked=("$architecture")
  [ "$package" != libc6-dev ] || asked+=("$machine")
  for architecture in "${asked[@]}"; do
    [ -n "${making[$architecture-$suite]+x}" ] && continue
    debian_apt_state "$tmp/apt/$architecture-$suite" "$architecture" "$suite" >&2 &
    making[$architecture-$suite]=$!
  done
done <"$tmp/packages"
for made in "${!making[@]}"; do
  wait "${making[$made]}" || error "Debian's archive cannot be reached, or serves no ${made#*-} for ${made%%-*}"
done
# state ARCHITECTURE SUITE: the folder of the apt state for them.
state() { echo "$tmp/apt/${1/#all/$machine}-$2"; }

# fetch STATE PACKAGE [VERSION]: downloads the package (its newest version when none is given, or
# when VERSION is not served) and unpacks it; prints the folder, which holds the .deb and x/.
fetch() {
  local dir=$tmp/debs/$2=${3:-newest}
  if [ ! -d "$dir" ]; then
    mkdir -p "$dir"
    # shellcheck disable=SC2310 # debian_download returns at its failure itself
    { debian_download "$1" "$dir" "$2${3:+=$3}" 2>/dev/null || debian_download "$1" "$dir" "$2"; } >&2 ||
      error "Debian serves no $2 to download"
    # shellcheck disable=SC2310 # debian_extract returns at its failure itself
    debian_extract "$dir/x" "$dir"/*.deb || error "the watch cannot read $2's package"
  fi
  echo "$dir"
}

# changelog STATE PACKAGE VERSION: the Debian changelog of the package at that version, from its
# .deb, or from the package its documentation folder points to, at the same version if served.
changelog() {
  local dir link
  dir=$(fetch "$1" "$2" "$3")
  if [ -f "$dir/x/usr/share/doc/$2/changelog.Debian.gz" ]; then
    zcat "$dir/x/usr/share/doc/$2/changelog.Debian.gz"
  elif link=$(readlink "$dir/x/usr/share/doc/$2"); then
    changelog "$1" "${link##*/}" "$3"
  else
    error "$2 $3 holds no changelog, and its documentation points to no other package"
  fi
}

# a_binary STATE SOURCE VERSION: a binary package of that source package at that version.
a_binary() {
  LC_ALL=C debian_apt "$1" apt-cache dumpavail | awk -v source="$2" -v version="$3" '
    /^Package: / { package = $2; from = $2 }
    /^Source: / { from = $2 }
    /^Version: / { if (from == source && $2 == version && found == "") found = package }
    END { print found }'
}

# cve_items SOURCE SINCE: from a changelog on stdin, the entries of SOURCE after version SINCE,
# each with its whole items that name a CVE first fixed there.
cve_items() { "$BASH" "$here/cve_items.sh" "$@"; }

# libc_behind ARCHIVE ARCHITECTURE SUITE BUNDLED SOURCE_VERSION: a bundled C library read by its
# source: behind when glibc has a newer version in SUITE for any processor (this machine's), or
# when its processor has left the coverage of SUITE's security suite (debian_covering, on the
# Release file the machine's state holds); says so, with the CVE items of the newest, and
# returns 0; returns 1 when neither holds.
libc_behind() {
  local dir newest covered=true
  dir=$(state "$machine" "$3")
  mkdir -p "$tmp/coverage-$3"
  cp "$dir"/lists/*_dists_"$3"-security_InRelease "$tmp/coverage-$3/$3-security_InRelease" ||
    error "the apt state of Debian $3 holds no Release file of its security suite"
  # shellcheck disable=SC2310 # debian_covering fails to say no
  debian_covering "$2" "$tmp/coverage-$3" >/dev/null 2>&1 || covered=false
  # shellcheck disable=SC2310 # debian_libc_version returns 1 when it finds none, a failed read among it
  newest=$(debian_libc_version "$dir") || error "Debian $3 serves no C library for $machine"
  if $covered && ! dpkg --compare-versions "$newest" gt "$5"; then
    return 1
  fi
  $covered || echo "$1: libc6-dev:$2 $4: Debian $3's security suite no longer covers $2, and its C library there is no longer patched"
  if dpkg --compare-versions "$newest" gt "$5"; then
    echo "$1: libc6-dev:$2 $4, newer for another processor: glibc $newest"
    changelog "$dir" libc6-dev "$newest" | cve_items glibc "$5"
  fi
}

newer=0
while IFS=$'\t' read -r archive package architecture bundled suite _ source_version \
  original original_version; do
  dir=$(state "$architecture" "$suite")
  if [ "$package" = libc6-dev ]; then
    # shellcheck disable=SC2310 # debian_libc_version returns 1 when it finds none, a failed read among it
    newest=$(debian_libc_version "$dir") || error "Debian $suite serves no C library for $architecture"
  else
    newest=$(debian_newest "$dir" "$package" | cut -d ' ' -f 2)
  fi
  [ -n "$newest" ] || error "Debian $suite serves no $package for $architecture"
  if ! dpkg --compare-versions "$newest" gt "$bundled"; then
    # shellcheck disable=SC2310 # libc_behind returns 1 to say no
    [ "$package" = libc6-dev ] && libc_behind "$archive" "$architecture" "$suite" "$bundled" "$source_version" &&
      newer=1
    continue
  fi
  newer=1
  echo "$archive: $package:$architecture $bundled, newer: $newest"
  text=$(changelog "$dir" "$package" "$newest")
  first=$(head -n 1 <<<"$text" | cut -d ' ' -f 1)
  if [ "$original" = - ] || [ "$first" = "$original" ]; then
    # The changelog of the package's own source, or of the source a rebuild is of.
    [ "$original" = - ] || source_version=$original_version
    cve_items "$first" "$source_version" <<<"$text"
  else
    # A rebuild's own packaging, then the source it is built from, as the newer one's
    # Built-Using names it.
    cve_items "$first" "$source_version" <<<"$text"
    fetched=$(fetch "$dir" "$package" "$newest")
    built_using=$(LC_ALL=C dpkg-deb --field "$fetched"/*.deb Built-Using)
    [[ $built_using =~ (^|, )$original\ \(=\ ([^\)]+)\) ]] ||
      error "$package $newest is built from no $original (Built-Using: $built_using)"
    binary=$(a_binary "$dir" "$original" "${BASH_REMATCH[2]}")
    [ -n "$binary" ] || error "Debian $suite serves no package of $original ${BASH_REMATCH[2]}"
    text=$(changelog "$dir" "$binary" "${BASH_REMATCH[2]}")
    cve_items "$original" "$original_version" <<<"$text"
  fi
done <"$tmp/packages"
exit $((newer | expiring))
