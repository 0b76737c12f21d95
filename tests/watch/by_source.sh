#!/usr/bin/env bash
# The watch (release/updates.sh) reading a bundled C library by its source, offline: on a planted
# bill of an armel program and a planted Debian archive and security archive (their Packages,
# .deb files and InRelease files, signed by a key made for the case, as RUBRICA_DEBIAN_KEYRING
# lets a mirror be), each case's exit status and lines:
#   OtherProcessorNewer  glibc is newer in the suite for this machine's processor: named, with
#                        the CVE items of the newer version's changelog, exit 1;
#   LeftCoverage         the security suite no longer lists armel: named, exit 1;
#   NothingBehind        nothing newer, armel covered: nothing said, exit 0.
# Usage: bash tests/watch/by_source.sh CASE SOURCE_DIR
set -uo pipefail
case=$1
sources=$2
dir=$(mktemp -d)
GNUPGHOME=$dir/gnupg
export GNUPGHOME
trap 'gpgconf --kill gpg-agent 2>/dev/null; rm -rf "$dir"' EXIT
mkdir -m 700 "$GNUPGHOME"
fails() { echo "FAIL: $case: $*" >&2 && exit 1; }
machine=$(dpkg --print-architecture)
bundled=2.36-9+deb12u14
newer=2.36-9+deb12u15
# The processors the security suite covers; this machine's among them, if not already.
covered="amd64 arm64 armel armhf i386"
[[ " $covered " == *" $machine "* ]] || covered+=" $machine"
newest_here=$newer
case $case in
OtherProcessorNewer) ;;
LeftCoverage)
  covered=${covered/armel /}
  newest_here=$bundled
  ;;
NothingBehind) newest_here=$bundled ;;
*) fails "no such case" ;;
esac

gpg --batch --quiet --passphrase '' --quick-gen-key "a mirror's key <mirror@example.invalid>" ed25519 sign never 2>/dev/null
gpg --batch --export >"$dir/keyring.gpg"

# deb ARCHIVE NAME VERSION ARCHITECTURE [CHANGELOG]: a package in ARCHIVE's pool, holding its
# Debian changelog when given; prints its Packages stanza.
deb() {
  local root=$dir/build/$2-$3-$4 file=pool/$2_$3_$4.deb size sum
  mkdir -p "$root/DEBIAN" "$root/usr/share/doc/$2" "$dir/$1/pool"
  printf 'Package: %s\nSource: glibc\nVersion: %s\nArchitecture: %s\nMaintainer: nobody <nobody@example.invalid>\nDescription: planted\n' \
    "$2" "$3" "$4" >"$root/DEBIAN/control"
  [ -z "${5:-}" ] || gzip -9n <"$5" >"$root/usr/share/doc/$2/changelog.Debian.gz"
  dpkg-deb --root-owner-group --build "$root" "$dir/$1/$file" >/dev/null
  size=$(stat -c %s "$dir/$1/$file")
  sum=$(sha256sum "$dir/$1/$file")
  printf 'Package: %s\nSource: glibc\nVersion: %s\nArchitecture: %s\nFilename: %s\nSize: %s\nSHA256: %s\nDescription: planted\n\n' \
    "$2" "$3" "$4" "$file" "$size" "${sum%% *}"
}
# suite ARCHIVE SUITE ARCHITECTURES: SUITE's InRelease in ARCHIVE, over its Packages files,
# valid for a year to come, signed.
suite() {
  local at=$dir/$1/dists/$2 file now until sum size
  now=$(LC_ALL=C date -u -R)
  until=$(LC_ALL=C date -u -R -d '+1 year')
  {
    printf 'Origin: Debian\nSuite: %s\nCodename: %s\nDate: %s\nValid-Until: %s\nArchitectures: %s\nComponents: main\nSHA256:\n' \
      "$2" "$2" "$now" "$until" "$3"
    for file in "$at"/main/binary-*/Packages; do
      sum=$(sha256sum "$file")
      size=$(stat -c %s "$file")
      printf ' %s %s %s\n' "${sum%% *}" "$size" "${file#"$at/"}"
    done
  } >"$at/Release"
  gpg --batch --quiet --clearsign --output "$at/InRelease" "$at/Release"
}
index() { mkdir -p "$dir/$1/dists/$2/main/binary-$3" && cat >>"$dir/$1/dists/$2/main/binary-$3/Packages"; }

printf '%s\n' "glibc ($newer) bookworm-security; urgency=medium" '' \
  '  * Fix a planted overflow (CVE-2099-0001).' '' ' -- nobody <nobody@example.invalid>  Thu, 01 Jan 2026 00:00:00 +0000' '' \
  "glibc ($bundled) bookworm; urgency=medium" '' '  * Fix an older planted overflow (CVE-2099-0000).' '' \
  ' -- nobody <nobody@example.invalid>  Wed, 01 Oct 2025 00:00:00 +0000' >"$dir/changelog"
# The release's suite: the bundled version for both processors, its source too.
for architecture in armel "$machine"; do
  deb debian libc6-dev "$bundled" "$architecture" "$dir/changelog" | index debian bookworm "$architecture"
  deb debian glibc-source "$bundled" all "$dir/changelog" | index debian bookworm "$architecture"
done
# Its security suite: for this machine's processor, the newest of the case; nothing for armel.
mkdir -p "$dir/security/dists/bookworm-security/main/binary-$machine"
: >"$dir/security/dists/bookworm-security/main/binary-$machine/Packages"
if [ "$newest_here" != "$bundled" ]; then
  deb security libc6-dev "$newer" "$machine" "$dir/changelog" | index security bookworm-security "$machine"
  deb security glibc-source "$newer" all "$dir/changelog" | index security bookworm-security "$machine"
fi
suite debian bookworm "armel $machine"
suite security bookworm-security "$covered"

mkdir "$dir/bills"
purl="pkg:deb/debian/libc6-dev@${bundled//+/%2B}?arch=armel&distro=debian-12"
printf '{"bomFormat": "CycloneDX", "components": [{"name": "glibc", "version": "%s", "components": [{"name": "libc6-dev", "version": "%s", "purl": "%s", "properties": [{"name": "rubrica:debian-suite", "value": "bookworm"}]}]}]}\n' \
  "$bundled" "$bundled" "$purl" >"$dir/bills/rubrica-1.0.0-Linux-armv6.cdx.json"

status=0
output=$(RUBRICA_DEBIAN_ARCHIVE=file://$dir/debian RUBRICA_DEBIAN_SECURITY=file://$dir/security \
  RUBRICA_DEBIAN_KEYRING=$dir/keyring.gpg bash "$sources/release/updates.sh" "$dir/bills" 2>"$dir/said") || status=$?
[ -z "$output" ] || printf '%s\n' "$output"
archive=rubrica-1.0.0-Linux-armv6
case $case in
OtherProcessorNewer)
  [ "$status" -eq 1 ] || fails "exit status $status, expected 1: $(<"$dir/said")"
  grep -qxF "$archive: libc6-dev:armel $bundled, newer for another processor: glibc $newer" <<<"$output" ||
    fails "the archive is not named with the newer version for another processor"
  grep -qF CVE-2099-0001 <<<"$output" || fails "the newer version's CVE is not printed"
  ! grep -qF CVE-2099-0000 <<<"$output" || fails "the bundled version's own CVE is printed"
  ! grep -q 'no longer covers' <<<"$output" || fails "armel, covered, is said to be left"
  ;;
LeftCoverage)
  [ "$status" -eq 1 ] || fails "exit status $status, expected 1: $(<"$dir/said")"
  grep -qxF "$archive: libc6-dev:armel $bundled: Debian bookworm's security suite no longer covers armel, and its C library there is no longer patched" <<<"$output" ||
    fails "the archive is not named as left by its suite's security coverage"
  ;;
NothingBehind)
  [ "$status" -eq 0 ] || fails "exit status $status, expected 0: $(<"$dir/said")"
  [ -z "$output" ] || fails "the watch named something, and nothing is behind"
  ;;
esac
echo "$case: as expected"
