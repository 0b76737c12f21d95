#!/bin/sh
# The README's lines that split a bill of two Debian releases by release (for a scanner that
# gives every package the one release it is told, as Trivy's --distro does), run as written on
# this archive's bill, in an empty folder, with trivy standing aside (it is not installed here):
# each release's part holds that release's packages alone, and passes the bill's checks
# (bill_check.js), its graph naming no component the part left out.
# Usage: sh bill_split.sh README BILL NODE CHECK DIR    (jq on PATH, as the README's user has it)
set -eu
readme=$1 bill=$2 node=$3 check=$4 dir=$5
# The fence's lines, from the one that sets bill= to the fence's end, less their indent (the
# fence may stand in a list), the bill this archive's.
lines=$(awk -v bill="$bill" '!inside && match($0, /^ *bill=/) { inside = 1; indent = RLENGTH - 5
    print "bill=" bill; next }
  inside && /^ *```$/ { exit }
  inside { print substr($0, indent + 1) }' "$readme")
case $lines in
*"jq "*) ;;
*) echo "$readme has no fence that sets bill= and splits it with jq" >&2 && exit 1 ;;
esac
releases=$(printf '%s\n' "$lines" | sed -n 's/^for release in \([0-9 ]*\);.*/\1/p')
# shellcheck disable=SC2086 # a list of release numbers
set -- $releases
[ $# -ge 2 ] || { echo "the README's jq lines split the bill into $# part: they must loop over its releases" >&2 && exit 1; }
rm -rf "$dir" && mkdir -p "$dir"
(cd "$dir" && sh -euc "trivy() { :; }
$lines") || { echo "the README's jq lines failed on $bill" >&2 && exit 1; }
for release in $releases; do
  part=$dir/debian-$release.cdx.json
  distros=$(grep -o 'distro=debian-[0-9]*' "$part" | sort -u)
  [ "$distros" = "distro=debian-$release" ] ||
    { echo "$part holds the packages of $distros, and only debian-$release's belong in it" >&2 && exit 1; }
  "$node" "$check" "$part" ||
    { echo "$part, the README's part of the bill for Debian $release, fails the bill's checks (above)" >&2 && exit 1; }
  echo "Debian $release's part of the bill: its packages alone, and it passes the bill's checks"
done
