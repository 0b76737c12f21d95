#!/usr/bin/env bash
# Run by release/make.sh in a fresh root of apt_roots, offline, as its root user, the release's
# repositories and files in /tmp/repository: lower/ and release/ (the repositories of version
# 0.0.0 and of this one), cases/ (tampered copies of this one), files/ (SHA256SUMS and the keyring
# package, as a user downloads them) and lines (the README's lines that add the repository).
# busybox httpd serves them on loopback, brought up in the root's own network namespace, at the
# address rubrica.sources names, whose host /etc/hosts maps to 127.0.0.1 here. An https address
# is served as http, as the server has no certificate for the owner's host: the sources' URIs
# are rewritten so, where the lines install them.
# 1. The lower version's repository: the README's lines, word for word (sudo is the root's own
#    here), add it and install rubrica 0.0.0, which prints its lines.
# 2. This release's repository: apt-get upgrade brings VERSION, which prints its lines; a purge of
#    both packages leaves no file behind but dpkg's, apt's and man-db's records.
# 3. With TAMPERED=true, each tampered repository is refused by apt, in its own words, with
#    nothing installed: an InRelease signed by another key, a Packages changed after signing, a
#    package changed after signing, and the repository added without its key.
# Environment: ADDRESS, VERSION, TAMPERED.
set -euo pipefail
fail() { echo "repository_check: $*" >&2 && exit 1; }
host=${ADDRESS#*://}
host=${host%%/*}
path=${ADDRESS#*://"$host"}
sources=/etc/apt/sources.list.d/rubrica.sources
expected=$'Caio\nPallino\nTrovato: Pinco'
busybox ip link set lo up
echo "127.0.0.1 $host" >>/etc/hosts
# serve NAME: the repository NAME at the address's path.
serve() {
  rm -rf "/srv/www$path" && mkdir -p "/srv/www$path" && cp -r "/tmp/repository/$1/." "/srv/www$path/"
}
serve lower
busybox httpd -f -p 127.0.0.1:80 -h /srv/www &
server=$!
trap 'kill "$server"' EXIT
http() { [[ $ADDRESS != https://* ]] || sed -i 's|^URIs: https://|URIs: http://|' "$sources" 2>/dev/null || true; }
sudo() {
  "$@"
  http
}
export -f sudo http
export sources ADDRESS
files() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /srv -o -path /var/lib/dpkg \
    -o -path /var/lib/apt -o -path /var/cache -o -path /var/log \) -prune -o -print | sort
}
# installed: the version of rubrica installed, or nothing.
installed() { { dpkg-query --show --showformat='${db:Status-Abbrev}${Version}' rubrica 2>/dev/null || true; } | sed -n 's/^ii *//p'; }
files >/tmp/before

echo "the README's lines, with the repository of version 0.0.0 at $ADDRESS:"
cat /tmp/repository/lines
(cd /tmp/repository/files && DEBIAN_FRONTEND=noninteractive bash -euo pipefail /tmp/repository/lines) ||
  fail "the README's lines failed on the repository of version 0.0.0"
now=$(installed)
[ "$now" = 0.0.0-1 ] || fail "the README's lines installed rubrica $now, not 0.0.0-1"
printed=$(rubrica)
[ "$printed" = "$expected" ] || fail "rubrica 0.0.0 did not print its lines"
echo "rubrica 0.0.0-1 installed from the repository, and prints its lines"

echo "this release's repository, then apt-get update and apt-get upgrade:"
serve release
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get upgrade -y -qq >/dev/null
now=$(installed)
[ "$now" = "$VERSION-1" ] || fail "apt-get upgrade left rubrica $now, not $VERSION-1"
printed=$(rubrica)
[ "$printed" = "$expected" ] || fail "rubrica $VERSION did not print its lines"
echo "rubrica $VERSION-1 upgraded from the repository, and prints its lines"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq rubrica rubrica-archive-keyring >/dev/null
files >/tmp/after
diff /tmp/before /tmp/after || fail "a purge of rubrica and rubrica-archive-keyring left the files above"
echo "apt-get purge rubrica rubrica-archive-keyring: no file left"

[ "$TAMPERED" = true ] || exit 0
for case in "other:an InRelease signed by another key" "packages:a Packages changed after signing" \
  "deb:a package changed after signing" "nokey:the repository added without its key"; do
  name=${case%%:*}
  if [ "$name" = nokey ]; then
    sed '/^Signed-By:/,$d' /tmp/repository/files/rubrica.sources >"$sources"
    serve release
  else
    cp /tmp/repository/files/rubrica.sources "$sources"
    serve "cases/$name"
  fi
  http
  # Nothing of the cases before: no list, and no package apt downloaded then.
  find /var/lib/apt/lists -type f -delete
  apt-get clean
  echo "${case#*:}, which apt must refuse:"
  if { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq rubrica; } >/tmp/said 2>&1; then
    cat /tmp/said
    fail "apt installed rubrica from ${case#*:}"
  fi
  grep '^E: ' /tmp/said || { cat /tmp/said && fail "apt failed on ${case#*:} with no error of its own"; }
  now=$(installed)
  [ -z "$now" ] || fail "rubrica $now is installed after ${case#*:}"
  rm "$sources"
done
