#!/usr/bin/env bash
# The apt repository of the release, unsigned (make.sh signs its Release at the end), from the
# Debian packages and the source package built in build/debian (deb.sh), into DIR:
# - rubrica.sources, the one file a user adds: the repository's address, RUBRICA_APT_ADDRESS,
#   and the release's public key inline in Signed-By (build/signing-key, which make.sh writes:
#   the owner's key from release/KEYS, or a rehearsal's);
# - rubrica-archive-keyring_VERSION_all.deb, built from release/keyring/debian, which installs
#   that same rubrica.sources as a conffile (dpkg takes over an identical file a user added) and
#   the key in /usr/share/keyrings: a release with a renewed key replaces it on upgrade;
# - apt/, the repository: pool/main/r/SOURCE/ with every package and the source package, and
#   dists/stable with a Packages for each architecture, Sources and Release, made by
#   apt-ftparchive a file at a time, in the C locale's order, so that the bytes are the same
#   whatever order the file system lists them in; Release is dated at the commit's time and has
#   no Valid-Until (release/README.md says why).
# Usage: bash release/repository.sh DIR
# RUBRICA_APT_ADDRESS: where the owner publishes the repository, the owner's to give: a release of
# a tag needs it (make.sh); a rehearsal writes a marked stand-in.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
# shellcheck source=tools/project.sh
. tools/project.sh
c_collation
fail() { echo "repository.sh: $*" >&2 && exit 1; }
[ $# -eq 1 ] || fail "usage: bash release/repository.sh DIR"
dir=$1
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
version=$(cmake -P tools/project_version.cmake)
date=$(date -u -R -d "@$SOURCE_DATE_EPOCH")
key=build/signing-key/rubrica-signing-key
[[ -f $key.asc && -f $key.gpg ]] ||
  fail "$key.asc and .gpg, the release's public key, are not there: release/make.sh writes them"
address=${RUBRICA_APT_ADDRESS:-http://rubrica-rehearsal-stand-in.invalid/apt}
[[ $address =~ ^https?://[^/\ ]+(/[^\ ]*)?$ ]] ||
  fail "RUBRICA_APT_ADDRESS is \"$address\", and apt needs an http:// or https:// address"
mkdir -p "$dir"

# rubrica.sources, deb822: a continued field's empty line is a lone dot.
{
  printf 'Types: deb\nURIs: %s\nSuites: stable\nComponents: main\nSigned-By:\n' "$address"
  sed 's/^$/./; s/^/ /' "$key.asc"
} >"$dir/rubrica.sources"

# The keyring package, from a tree of its own; the Maintainer as deb.sh puts it.
tree=build/keyring/rubrica-archive-keyring-$version
rm -rf build/keyring
mkdir -p "$tree"
git -c tar.umask=0022 archive --format=tar HEAD:release/keyring debian | tar -xpf - -C "$tree"
cp "$dir/rubrica.sources" "$tree/"
cp "$key.gpg" "$tree/rubrica-archive-keyring.gpg"
maintainer=${RUBRICA_MAINTAINER:-$(sed -n 's/^Maintainer: //p' "$tree/debian/control")}
sed -i "s/^Maintainer: .*/Maintainer: $maintainer/" "$tree/debian/control"
suite=$(debian_suite)
printf 'rubrica-archive-keyring (%s) %s; urgency=medium\n\n  * The key and address of rubrica %s.\n\n -- %s  %s\n' \
  "$version" "$suite" "$version" "$maintainer" "$date" >"$tree/debian/changelog"
chmod -R u=rwX,go=rX "$tree"
(cd "$tree" && dpkg-buildpackage -us -uc -b)
keyring=rubrica-archive-keyring_${version}_all.deb
cp "build/keyring/$keyring" "$dir/"

# The repository.
apt=$dir/apt
rm -rf "$apt"
mkdir -p "$apt/pool/main/r/rubrica" "$apt/pool/main/r/rubrica-archive-keyring" "$apt/dists/stable/main/source"
cp build/debian/source/rubrica_"$version"{.orig.tar.gz,-1.dsc,-1.debian.tar.xz} "$apt/pool/main/r/rubrica/"
cp build/debian/*/rubrica_*.deb "$apt/pool/main/r/rubrica/"
cp "$dir/$keyring" "$apt/pool/main/r/rubrica-archive-keyring/"
architectures=()
for deb in "$apt"/pool/main/r/rubrica/rubrica_*.deb; do
  architectures+=("$(dpkg-deb --field "$deb" Architecture)")
done
unsorted=$(mktemp)
cd "$apt"
for architecture in "${architectures[@]}"; do
  mkdir -p "dists/stable/main/binary-$architecture"
  for deb in pool/main/r/rubrica/rubrica_*_"$architecture".deb "pool/main/r/rubrica-archive-keyring/$keyring"; do
    LC_ALL=C apt-ftparchive -q packages "$deb"
  done >"dists/stable/main/binary-$architecture/Packages"
done
LC_ALL=C apt-ftparchive -q sources "pool/main/r/rubrica/rubrica_$version-1.dsc" >dists/stable/main/source/Sources
LC_ALL=C apt-ftparchive -o APT::FTPArchive::Release::Origin=rubrica -o APT::FTPArchive::Release::Label=rubrica \
  -o APT::FTPArchive::Release::Suite=stable -o APT::FTPArchive::Release::Codename=stable \
  -o "APT::FTPArchive::Release::Architectures=${architectures[*]}" \
  -o APT::FTPArchive::Release::Components=main \
  -o "APT::FTPArchive::Release::Description=rubrica's releases" \
  -o "APT::FTPArchive::Release::Date=$date" \
  release dists/stable >"$unsorted"
# Each checksum's lines in the C locale's order of their names, whatever order apt-ftparchive read
# the folder in.
awk '/^ / { lines[++count] = $0; next }
  { if (count) { flush() } print }
  function flush(   i, j, t) {
    for (i = 2; i <= count; i++) for (j = i; j > 1 && name(lines[j - 1]) > name(lines[j]); j--) {
      t = lines[j]; lines[j] = lines[j - 1]; lines[j - 1] = t }
    for (i = 1; i <= count; i++) print lines[i]
    count = 0
  }
  function name(line,   f) { split(line, f, " "); return f[3] }
  END { if (count) flush() }' "$unsorted" >dists/stable/Release
rm "$unsorted"
echo "repository.sh: $apt, for ${architectures[*]}, with $keyring; rubrica.sources names $address"
