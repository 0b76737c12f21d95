#!/usr/bin/env bash
# Makes the release of HEAD in build/release and proves it, in a Debian root of the release's own
# suite (build/release-root), so that nothing of the host reaches the bytes and the host is left
# as it was. On a commit tagged vX.Y.Z it is the release of X.Y.Z, checked against project() and
# the changelog first; elsewhere it is a rehearsal, which may leave out what this machine cannot
# do, and says so.
#
# It runs in three parts, each in the root:
# 1. fetch, online: the root with every package the release uses, each C library and its source,
#    and the bill's validator's npm packages, into build/downloads and build/libc-source;
# 2. offline, in a network namespace with no way out: each package preset's workflow, whose tests
#    check the archive it packs; the release's files from those trees (build.sh); the files built
#    again under reprotest's variations and by another user, to the same bytes; the README's
#    release lines, followed as written; the source archive built where there is no git;
# 3. online by design: the runtimes' check and the watch, which ask Debian what it serves now.
# release/README.md says why, and what the host needs.
#
# Usage: bash release/make.sh [--checks | [--keep-going] [-j JOBS]]
#   --checks: only the checks of the tag, the version, the changelog and the working tree, which
#   need no build and no network; tests/release_checks.sh runs them so in scratch repositories.
#   -j JOBS: how many jobs run at once, in all (default: nproc).
# Each build's output goes to build/logs/release/NAME.log, printed whole if it fails, and each
# phase says how long it took. Each phase has a time limit (tools/time_limits.txt): past it, the
# phase is ended with everything it started, and fails. When a chain or task fails, no other
# starts; with CI=true, or --keep-going, every one runs to its end.
# (--in-root PART [--keep-going] [-j JOBS] is what make.sh runs in the root for each part.)
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
# shellcheck source=tools/project.sh
. tools/project.sh
c_collation
export CTEST_OUTPUT_ON_FAILURE=1
tmp=$(mktemp -d)
trap 'bounded_end_all; rm -rf "$tmp"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
export TMPDIR=$tmp
fail() { echo "release: $*" >&2 && return 1; }
checks_only=false
in_root=false
part=
jobs=$(nproc)
keep_going=()
usage="usage: bash release/make.sh [--checks | [--keep-going] [-j JOBS]]"
parts="fetch offline online"
if [ "$*" = --checks ]; then
  checks_only=true
else
  while [ $# -gt 0 ]; do
    case $1 in
    --in-root)
      [[ " $parts " == *" ${2:-} "* ]] || fail "$usage"
      in_root=true
      part=$2
      shift
      ;;
    --keep-going) keep_going=(--keep-going) ;;
    -j)
      [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || fail "$usage"
      jobs=$2
      shift
      ;;
    *) fail "$usage" ;;
    esac
    shift
  done
fi
# took PHASE: says how long the phase just ended took, and starts the next one's clock.
clock=$SECONDS
took() {
  echo "release: $1 took $((SECONDS - clock)) s"
  clock=$SECONDS
}
at_once_label=release:
logs=build/logs/release

git_work_tree release/make.sh
changed=$(git status --porcelain)
[ -z "$changed" ] ||
  fail "the working tree differs from HEAD, and a release is made of HEAD: commit or stash first"
# A commit tagged vX.Y.Z is the release of X.Y.Z, which needs every check and the changelog's
# entry of that version, dated; any other commit is a rehearsal, whose changelog may begin with
# "## Unreleased".
tagged=$(git tag --points-at HEAD --list 'v[0-9]*.[0-9]*.[0-9]*')
mapfile -t tags <<<"$tagged"
[ ${#tags[@]} -le 1 ] || fail "HEAD is tagged ${tags[*]}: a release is of one version"
tag=${tags[0]:-}
if [ -n "$tag" ]; then
  version=$(cmake -P tools/project_version.cmake)
  [ "v$version" = "$tag" ] ||
    fail "HEAD is tagged $tag, and CMakeLists.txt's project() says version $version: if ${tag#v} is the release's, set it in project(), commit, and move the tag there (git tag -d $tag, then step 5 of release/README.md); if $version is, move the tag: git tag -d $tag && git tag -a v$version -m \"rubrica $version\""
  newest=$(cmake -D VERSION="${tag#v}" -P tools/changelog.cmake 2>/dev/null) ||
    fail "HEAD is tagged $tag, and CHANGELOG.md's first entry is \"$newest\", not \"## ${tag#v} - YYYY-MM-DD\": write that heading (step 2 of release/README.md), commit, and move the tag there (git tag -d $tag, then step 5)"
  $in_root || echo "release: the release of $tag"
else
  $in_root || echo "release: a rehearsal: HEAD has no tag vX.Y.Z"
fi
# owner_terms: what a release of a tag needs from the project's owner, checked before anything
# is downloaded, every one missing listed at once with the steps to take: a signing key in
# release/KEYS, the one RUBRICA_SIGNING_KEY names, with its secret at hand, neither a rehearsal
# key nor one that has expired or expires within 180 days; the packages' Maintainer; and the
# owner's licence, LICENSES/SPDX-ID.txt.
owner_terms() {
  local missing=() listed keys licences fields expires soon uid
  licences=$(find LICENSES -maxdepth 1 -name '*.txt' 2>/dev/null | sort || true)
  [ -n "$licences" ] ||
    missing+=("the owner's licence: its text in LICENSES/SPDX-ID.txt, named by its SPDX identifier (LICENSES/MIT.txt, say), whichever licence the owner picks; commit it and move the tag there (release/README.md, The owner's terms)")
  [ -n "${RUBRICA_MAINTAINER:-}" ] ||
    missing+=("the Debian packages' Maintainer: run RUBRICA_MAINTAINER=\"Name <address>\" bash release/make.sh")
  [ -n "${RUBRICA_APT_ADDRESS:-}" ] ||
    missing+=("the address where the owner publishes the apt repository: run RUBRICA_APT_ADDRESS=https://HOST/PATH bash release/make.sh (release/README.md, Publish)")
  listed=$(LC_ALL=C gpg --batch --show-keys --with-colons --fixed-list-mode release/KEYS 2>/dev/null || true)
  keys=$(awk -F: '$1 == "pub" { primary = 1; next } $1 == "fpr" && primary { print $10; primary = 0 }' <<<"$listed")
  if [ -z "$keys" ]; then
    missing+=("a signing key in release/KEYS, which lists none: make the owner's key before the release commit, add it to release/KEYS as its opening comment says, commit, and move the tag there (release/README.md, The signing key)")
  elif [ -z "${RUBRICA_SIGNING_KEY:-}" ] || ! grep -qxF -- "$RUBRICA_SIGNING_KEY" <<<"$keys"; then
    missing+=("RUBRICA_SIGNING_KEY, the fingerprint of the key that signs, one of release/KEYS': ${keys//$'\n'/, }")
  else
    fields=$(awk -F: -v key="$RUBRICA_SIGNING_KEY" '$1 == "pub" { pub = $0 } $1 == "fpr" && $10 == key { print pub; found = 1 }
      $1 == "uid" && found { print; exit }' <<<"$listed")
    uid=$(sed -n '2p' <<<"$fields" | cut -d: -f10)
    expires=$(sed -n '1p' <<<"$fields" | cut -d: -f7)
    soon=$(($(date +%s) + 180 * 86400))
    [[ $uid != *rehearsal* ]] ||
      missing+=("a key of the owner's: $RUBRICA_SIGNING_KEY is a rehearsal key (\"$uid\"), never to be trusted; take it out of release/KEYS and add the owner's")
    [ -z "$expires" ] || [ "$expires" -gt "$soon" ] ||
      missing+=("a key that neither has expired nor expires within 180 days: $RUBRICA_SIGNING_KEY expires on $(date -u -d "@$expires" +%Y-%m-%d); renew it (gpg --quick-set-expire $RUBRICA_SIGNING_KEY 2y), put it in release/KEYS again, commit, and move the tag there")
    LC_ALL=C gpg --batch --list-secret-keys -- "$RUBRICA_SIGNING_KEY" >/dev/null 2>&1 ||
      missing+=("the secret of $RUBRICA_SIGNING_KEY, which this user's gpg does not hold: sign where the key's secret is (its GNUPGHOME, or its card)")
  fi
  [ ${#missing[@]} -gt 0 ] || return 0
  {
    echo "release: the release of $tag needs from the project's owner, and nothing was downloaded:"
    printf '  - %s\n' "${missing[@]}"
  } >&2
  exit 1
}
[ -z "$tag" ] || $in_root || owner_terms
! $checks_only || exit 0
# leave_out WHAT: a rehearsal outside CI may leave WHAT out, and says so; a release, or CI, may not.
leave_out() {
  if [ -n "$tag" ] || [ "${CI:-}" = true ]; then
    fail "a release of a tag, and CI, need $1"
  fi
  echo "release: left out in this rehearsal: $1"
}

emulated=true
# The roots of deb_roots where the README's lines that check the signature are followed, each
# tool's (signatures_followed); they stay till then.
signature_roots=(gpgv:bookworm-amd64 sqv:trixie-amd64)
# reprotest's file order variation needs FUSE, which the root takes from the host.
variations=+all,-user_group
fuse=true
if ! [ -r /dev/fuse ] || ! [ -w /dev/fuse ]; then
  fuse=false
  variations=$variations,-fileordering
fi

if ! $in_root; then
  # What the host needs, named before any download: the tools that make and enter the root; git
  # and cmake, which read the tag and the presets here; and for a user other than root, what a
  # user namespace needs (tools/debian.sh's debian_unshare_needs).
  missing=()
  # pivot_root is in sbin, which an ordinary user's PATH may leave out.
  for tool in unshare pivot_root mount mmdebstrap arch-test git cmake gpg; do
    PATH=$PATH:/usr/sbin:/sbin command -v "$tool" >/dev/null ||
      missing+=("$tool (on Debian, as root: apt-get install util-linux mount mmdebstrap arch-test git cmake gnupg)")
  done
  [ -f /usr/share/keyrings/debian-archive-keyring.gpg ] ||
    missing+=("Debian's archive keyring, /usr/share/keyrings/debian-archive-keyring.gpg (on Debian, as root: apt-get install debian-archive-keyring)")
  # shellcheck disable=SC2310 # it returns at its failure itself
  needs=$(debian_unshare_needs) || mapfile -t -O ${#missing[@]} missing <<<"$needs"
  [ ${#missing[@]} -eq 0 ] || {
    echo "release: this host lacks what the release needs of it (release/README.md, What it needs); nothing was downloaded:"
    printf '  - %s\n' "${missing[@]}"
    exit 1
  } >&2
  # Roots of other processors, where their packages and archives are checked, run under qemu.
  # shellcheck disable=SC2310 # it returns at its failure itself
  if ! lacking=$(debian_emulation_needs); then
    emulated=false
    leave_out "the checks of the packages and archives of other processors than this machine's, in roots of their own, which need of this host: ${lacking//$'\n'/; }"
  fi
  $fuse || leave_out "reprotest's file order variation, which needs /dev/fuse open to this user (Debian makes it open to every user; as root, modprobe fuse makes it; in a container, it must be given one)"
  debian_archive >/dev/null
  debian_archive security >/dev/null
  # The release's suite, whose home is the presets' (RUBRICA_RELEASE_SUITE), and what the root
  # holds: .ci/packages.sh's release_root and the package presets' rows.
  # shellcheck source=.ci/packages.sh
  . .ci/packages.sh
  package_presets=$(presets package)
  mapfile -t archives <<<"$package_presets"
  suite=$(release_suite)
  listed=$(rows_packages "${archives[@]}")
  # shellcheck disable=SC2086 # release_root is a list of packages
  listed=$(printf '%s\n' $release_root $listed | sort -u)
  mapfile -t wanted <<<"$listed"
  root=$PWD/build/release-root/root
  # The user's locale goes in too (the root has every one, locales-all), for what is shown.
  settings=$(env | grep -E '^(LANG|LANGUAGE|LC_[A-Z]+)=' || true)
  locale=()
  [ -z "$settings" ] || mapfile -t locale <<<"$settings"
  # in_part PART [--offline]: that part of make.sh, in the root.
  in_part() {
    in_debian_root ${2:+"$2"} "$root" "$PWD" "bash release/make.sh --in-root $1 ${keep_going[*]} -j $jobs" \
      CI="${CI:-}" RUBRICA_MAINTAINER="${RUBRICA_MAINTAINER:-}" RUBRICA_APT_ADDRESS="${RUBRICA_APT_ADDRESS:-}" "${locale[@]}"
  }
  # The fetch phase: the root, then what the builds read, fetched in it. The root is made anew for
  # a release of a tag, in CI, and when none is there; a rehearsal's next run takes the one made
  # before, brought up to what its suites serve. Run by bounded, where set -e does not stop it: it
  # returns at each failure itself, before the root is marked made.
  # shellcheck disable=SC2317 # run by bounded
  fetch() {
    local check made=() status=0 anew=false build_depends how binfmt
    if [ -n "$tag" ] || [ "${CI:-}" = true ] || ! [ -e build/release-root/made ]; then
      anew=true
      # shellcheck disable=SC2310 # debian_remove is one command
      debian_remove build/release-root || return 1
    fi
    # The roots the Debian packages are installed in and the archives' lines followed in, made
    # anew every run, beside the release's; their apt sources and lists go once they are made, as
    # nothing is installed there but from a file or the release's repository. Those of other processors run under qemu, unless left out.
    debian_remove build/release-root/checks
    mkdir -p build/release-root/checks
    for check in "${deb_roots[@]}"; do
      how=
      binfmt=$(debian_binfmt "${check#*-}")
      if [ -n "$binfmt" ]; then
        $emulated || {
          echo "$check" >>build/release-root/checks/left-out
          continue
        }
        how=", under qemu"
      fi
      echo "release: a fresh Debian ${check%-*} root for ${check#*-}$how (log: build/release-root/checks/$check.log)"
      # shellcheck disable=SC2086,SC2310 # a list of packages; debian_root returns at each failure itself
      { debian_root --architecture="${check#*-}" "$PWD/build/release-root/checks/$check" "${check%-*}" apt $deb_root &&
        debian_remove "$PWD/build/release-root/checks/$check"/var/lib/apt/lists/*_* \
          "$PWD/build/release-root/checks/$check/etc/apt/sources.list"; } &
      made+=($!)
    done
    # The root the amd64 package is built again in from its source package alone: Debian's build
    # essentials (mmdebstrap's buildd variant) and debian/control's Build-Depends, without their
    # versions and profiles, which dpkg-checkbuilddeps checks there.
    build_depends=$(sed -n 's/^Build-Depends: //p' debian/control | tr ',' '\n' | sed 's/[(<].*//; s/ //g')
    echo "release: a fresh Debian $suite root of the build essentials and the Build-Depends, where the amd64 package is built again (log: build/release-root/checks/rebuild.log)"
    # shellcheck disable=SC2086 # a list of packages
    debian_root --architecture=amd64 "$PWD/build/release-root/checks/rebuild" "$suite" buildd mount $build_depends &
    made+=($!)
    if $anew; then
      echo "release: a Debian $suite root of the release's own, ${#wanted[@]} packages and what they need (log: $root.log)"
      # shellcheck disable=SC2310 # debian_root returns at each failure itself
      debian_root "$root" "$suite" apt "${wanted[@]}" || status=1
      [ "$status" -ne 0 ] || touch build/release-root/made
    else
      echo "release: the root made before, build/release-root, brought up to what Debian $suite serves (bash tools/debian.sh debian_remove build/release-root makes it anew)"
      foreign=$(debian_foreign "${wanted[@]}" | xargs)
      # shellcheck disable=SC2310 # in_debian_root is one command
      in_debian_root "$root" "" "for architecture in $foreign; do dpkg --add-architecture \$architecture; done &&
        apt-get update -qq --error-on=any && DEBIAN_FRONTEND=noninteractive apt-get -y -qq \
        --no-install-recommends install ${wanted[*]} >/dev/null && apt-get -y -qq upgrade >/dev/null" || status=1
    fi
    # shellcheck disable=SC2310 # in_part is one command
    [ "$status" -ne 0 ] || in_part fetch || status=$?
    for check in "${made[@]}"; do
      wait "$check" || status=$?
    done
    return "$status"
  }
  # new_key HOME USER_ID: a new Ed25519 signing key with no expiry in the GNUPGHOME HOME, made a
  # second before the commit, which it then signs at; prints its fingerprint.
  new_key() {
    gpg --batch --quiet --homedir "$1" --passphrase '' --faked-system-time "$((epoch - 1))!" \
      --quick-gen-key "$2" ed25519 sign never 2>/dev/null
    LC_ALL=C gpg --batch --quiet --homedir "$1" --with-colons --list-keys "$2" 2>/dev/null |
      awk -F: '$1 == "fpr" { print $10; exit }'
  }
  # release_key: the release's key, its public part in build/signing-key (.asc armored, .gpg a
  # binary keyring) before any build, as the keyring package and rubrica.sources hold it
  # (repository.sh). A release of a tag's is the owner's, RUBRICA_SIGNING_KEY, from release/KEYS;
  # a rehearsal's is made for this run, its user ID saying so, its secret in a GNUPGHOME of the
  # run's (signing_home), which goes once it has signed.
  release_key() {
    signing_home=$(mktemp -d)
    if [ -n "$tag" ]; then
      fingerprint=$RUBRICA_SIGNING_KEY
      gpg --batch --quiet --homedir "$signing_home" --import release/KEYS 2>/dev/null
    else
      fingerprint=$(new_key "$signing_home" "rubrica rehearsal key, never to be trusted <rehearsal@example.invalid>")
    fi
    rm -rf build/signing-key
    mkdir -p build/signing-key
    gpg --batch --homedir "$signing_home" --export "$fingerprint" >build/signing-key/rubrica-signing-key.gpg
    gpg --batch --homedir "$signing_home" --armor --export "$fingerprint" >build/signing-key/rubrica-signing-key.asc
  }
  # sign: SHA256SUMS signed, a detached OpenPGP signature at the commit's time (SOURCE_DATE_EPOCH),
  # SHA256SUMS.asc, with the public key beside it (rubrica-signing-key.asc, .gpg); and each
  # repository's Release (the release's, and the lower version's of the upgrade's test), as
  # InRelease and Release.gpg. The owner's key signs where its secret is (the user's GNUPGHOME, or
  # a card); a rehearsal's, in its own.
  sign() {
    local signer=() who="the owner's key" release
    [ -n "$tag" ] || {
      signer=(--homedir "$signing_home")
      who="a rehearsal's key, never to be trusted,"
    }
    signed() {
      gpg --batch --quiet "${signer[@]}" --faked-system-time "$epoch!" --local-user "$fingerprint!" --yes "$@" 2>/dev/null
    }
    signed --armor --detach-sign --output build/release/SHA256SUMS.asc build/release/SHA256SUMS
    cp build/signing-key/* build/release/
    for release in build/release/apt/dists/stable/Release build/lower/apt/dists/stable/Release; do
      signed --clearsign --output "${release%/*}/InRelease" "$release"
      signed --armor --detach-sign --output "$release.gpg" "$release"
    done
    gpgconf --homedir "$signing_home" --kill gpg-agent
    rm -rf "$signing_home"
    echo "release: SHA256SUMS and the repositories' Release signed at the commit's time by $who $fingerprint"
  }
  # signatures_followed: the README's lines that check the signature, word for word, gpgv's in the
  # fresh Debian 12 root of deb_roots and sqv's in the Debian 13 one, offline, in a folder of the
  # release's SHA256SUMS, its signature and the public key: each accepts them, and refuses, in its
  # own words, a SHA256SUMS changed after signing and a signature by another key.
  signatures_followed() {
    local fence='```' lines line tool root case dir other
    other=$(mktemp -d)
    new_key "$other" "another key <another@example.invalid>" >"$other/fingerprint"
    lines=$(sed -n "/^${fence}shell\$/,/^$fence\$/p" README.md | sed "/^$fence/d")
    for tool in "${signature_roots[@]}"; do
      line=$(grep "^${tool%%:*} " <<<"$lines") || fail "README.md has no shell fence with the line that checks the signature with ${tool%%:*}"
      root=$PWD/build/release-root/checks/${tool#*:}
      for case in signed changed other; do
        dir=$root/tmp/signature/$case
        mkdir -p "$dir"
        cp build/release/{SHA256SUMS,SHA256SUMS.asc,rubrica-signing-key.gpg} "$dir/"
      done
      echo "a line of this release's" >>"$root/tmp/signature/changed/SHA256SUMS"
      gpg --batch --quiet --homedir "$other" --faked-system-time "$epoch!" --armor --detach-sign \
        --yes --output "$root/tmp/signature/other/SHA256SUMS.asc" build/release/SHA256SUMS 2>/dev/null
      echo "release: in a fresh Debian ${tool#*:} root: $line"
      # shellcheck disable=SC2310 # in_debian_root is one command
      in_debian_root --offline "$root" "" "cd /tmp/signature/signed && $line" ||
        fail "the README's line $line refused the release's own signature, in a fresh Debian ${tool#*:} root"
      for case in "changed:changed after signing" "other:signed by another key"; do
        echo "release: the same, on a SHA256SUMS ${case#*:}, must be refused:"
        # shellcheck disable=SC2310 # in_debian_root is one command
        if in_debian_root --offline "$root" "" "cd /tmp/signature/${case%%:*} && $line"; then
          fail "the README's line $line accepted a SHA256SUMS ${case#*:}"
        fi
      done
    done
    gpgconf --homedir "$other" --kill gpg-agent
    rm -rf "$other"
  }
  # repository_followed: release/repository_check.sh in each root of apt_roots, at once, offline,
  # with the README's lines that add the repository (the shell fence that installs the keyring
  # package), the release's repository and the lower version's (task_lower), and, for the native
  # roots, the tampered copies made here. The roots go once done; their logs stay.
  repository_followed() {
    local fence='```' lines check root cases other address version status=0 native pids=() deb tampered how limit
    lines=$(awk -v fence="$fence" '$0 == fence "shell" { block = ""; inside = 1; next }
      inside && $0 == fence { inside = 0; if (block ~ /rubrica-archive-keyring_/) printf "%s", block; next }
      inside { block = block $0 "\n" }' README.md)
    [ -n "$lines" ] || fail "README.md has no shell fence with the lines that add the repository (sudo apt install ./rubrica-archive-keyring_...)"
    address=$(sed -n 's/^URIs: //p' build/release/rubrica.sources)
    version=$(cmake -P tools/project_version.cmake)
    # Each root's checks end by themselves past their limit: a server or an apt that hangs.
    limit=$(time_limit phase repository)
    cases=$(mktemp -d)
    other=$(mktemp -d)
    new_key "$other" "another key <another@example.invalid>" >"$other/fingerprint"
    for check in other packages deb; do
      cp -r build/release/apt "$cases/$check"
    done
    gpg --batch --quiet --homedir "$other" --faked-system-time "$epoch!" --yes --clearsign \
      --output "$cases/other/dists/stable/InRelease" "$cases/other/dists/stable/Release" 2>/dev/null
    gpg --batch --quiet --homedir "$other" --faked-system-time "$epoch!" --yes --armor --detach-sign \
      --output "$cases/other/dists/stable/Release.gpg" "$cases/other/dists/stable/Release" 2>/dev/null
    gpgconf --homedir "$other" --kill gpg-agent
    rm -rf "$other"
    echo "Description: a line added after signing" >>"$cases/packages/dists/stable/main/binary-amd64/Packages"
    deb=$cases/deb/pool/main/r/rubrica/rubrica_$version-1_amd64.deb
    printf 'a byte more' >>"$deb"
    local checked=()
    for check in "${apt_roots[@]}"; do
      # A rehearsal that left the roots of other processors out leaves this one out too.
      ! grep -qxF "$check" build/release-root/checks/left-out 2>/dev/null || continue
      checked+=("$check")
      root=$PWD/build/release-root/checks/$check
      mkdir -p "$root/tmp/repository/files"
      cp -r build/release/apt "$root/tmp/repository/release"
      cp -r build/lower/apt "$root/tmp/repository/lower"
      cp build/release/SHA256SUMS build/release/rubrica.sources build/release/rubrica-archive-keyring_*_all.deb \
        "$root/tmp/repository/files/"
      printf '%s\n' "$lines" >"$root/tmp/repository/lines"
      cp release/repository_check.sh "$root/tmp/repository/"
      native=$(debian_binfmt "${check#*-}")
      tampered=false
      [ -n "$native" ] || { tampered=true && cp -r "$cases" "$root/tmp/repository/cases"; }
      how=", and each tampered one refused"
      $tampered || how=", under qemu"
      echo "release: the repository added, installed from and upgraded in a fresh Debian ${check%-*} root for ${check#*-}$how (log: $logs/repository-$check.log)"
      # shellcheck disable=SC2310 # in_debian_root is one command
      in_debian_root --offline "$root" "" "timeout -k 10 $limit bash /tmp/repository/repository_check.sh" ADDRESS="$address" \
        VERSION="$version" TAMPERED="$tampered" >"$logs/repository-$check.log" 2>&1 &
      pids+=($!)
    done
    for check in "${!pids[@]}"; do
      wait "${pids[check]}" || status=$?
      cat "$logs/repository-${checked[check]}.log"
      [ "$status" -ne 124 ] || fail "the repository's checks in ${checked[check]} ran past their limit of $limit s (tools/time_limits.txt), and were ended"
    done
    rm -rf "$cases"
    [ "$status" -eq 0 ] || fail "the repository's checks failed in a root (its log above)"
  }
  epoch=$(git log -1 --format=%ct)
  echo "release: the fetch phase, online: the root, the C libraries and their sources, the bill's validator"
  # shellcheck disable=SC2310 # bounded returns at each failure itself
  bounded phase fetch fetch || {
    # Past its limit, mmdebstrap is ended before it can show its log's end: shown here.
    [ -e build/release-root/made ] || tail -n 25 "$root.log" >&2
    fail "the fetch phase failed, and nothing was built: the messages above say why (the release fetches all it builds from first, and needs Debian's archive and the npm registry then); once mended, run make.sh again"
  }
  took "the fetch phase"
  release_key
  echo "release: offline from here, in a network namespace with no way out: every build, test and rebuild"
  status=0
  # shellcheck disable=SC2310 # in_part is one command
  in_part offline --offline || status=$?
  if [ "$status" -ne 0 ]; then
    echo "release: the online checks were not run, as the offline phases failed" >&2
    exit "$status"
  fi
  echo "release: online again, by design: the checks that ask Debian what it serves now"
  in_part online
  (cd build/release && sha256sum -c --quiet SHA256SUMS)
  # Signed once, at the end, after the rebuilds compared the unsigned files.
  sign
  signatures_followed
  repository_followed
  for check in "${deb_roots[@]}"; do
    debian_remove "$PWD/build/release-root/checks/$check"
  done
  ls -l build/release
  cat build/release/SHA256SUMS
  exit 0
fi

# shellcheck source=.ci/packages.sh
. .ci/packages.sh
# shellcheck source=.ci/presets.sh
. .ci/presets.sh
package_presets=$(presets package)
mapfile -t archives <<<"$package_presets"

# What the builds read, fetched: for each package preset that links a downloaded C library, its
# packages and the InRelease file they came by (build/downloads/libc/PRESET: apt, debs), as
# release/libc.cmake would download them; the bill's validator's npm packages, into npm's cache
# (build/downloads/npm); then each C library's source (build/libc-source), once per version.
# For each Debian package built cross, the runtimes its Depends are read from, the newest the
# release's suite serves for its processor (build/downloads/runtimes/ARCH: deb.sh).
# fetch_one NAME: a preset's C library, the validator's packages, or runtimes-ARCH.
fetch_one() {
  local architecture suite dir=$PWD/build/downloads/libc/$1
  if [ "$1" = validator ]; then
    npm_config_cache=$PWD/build/downloads/npm cmake -D DIR="$PWD/build/downloads/validator" -D NPM=npm \
      -P tests/archive/install_validator.cmake
    return 0
  fi
  if [[ $1 == runtimes-* ]]; then
    dir=$PWD/build/downloads/runtimes/${1#*-}
    suite=$(release_suite)
    mkdir -p "$dir"
    debian_apt_state "$dir.apt" "${1#*-}" "$suite"
    debian_download "$dir.apt" "$dir" libc6 libgcc-s1 libstdc++6
    rm -rf "$dir.apt"
    return 0
  fi
  architecture=$(preset_variable "$1" RUBRICA_LIBC_ARCHITECTURE)
  suite=$(release_suite)
  mkdir -p "$dir/debs"
  # A release of a tag links what the C library's rule asks, or fails; a rehearsal may fall back.
  debian_libc "$dir/apt" "$architecture" "$suite" "$dir/debs" ${tag:+--strict}
}
fetch_all() {
  local preset fetched=() runtimes=() version deb architecture native
  rm -rf build/downloads "$logs/fetch"
  mkdir -p build/downloads/libc build/libc-source
  for preset in "${archives[@]}"; do
    architecture=$(preset_variable "$preset" RUBRICA_LIBC_ARCHITECTURE)
    [ -z "$architecture" ] || fetched+=("$preset")
  done
  native=$(dpkg --print-architecture)
  for architecture in "${deb_architectures[@]}"; do
    [ "$architecture" = "$native" ] || runtimes+=("runtimes-$architecture")
  done
  at_once "${keep_going[@]}" phase "$jobs" "$logs/fetch" fetch_one "${fetched[@]}" validator "${runtimes[@]}"
  for preset in "${fetched[@]}"; do
    version=$(debian_libc_version "$PWD/build/downloads/libc/$preset/apt")
    suite=$(sed -n 's/^Codename: //p' "build/downloads/libc/$preset/debs/InRelease")
    if [ -f "build/downloads/libc/$preset/debs/wanted" ]; then
      echo "release: $preset links the C library of Debian $suite, $version: a fallback, as the rule asks for Debian $(<"build/downloads/libc/$preset/debs/wanted")'s, which this machine's archive does not serve (its BUNDLED.md and bill name the fixes it lacks)"
    else
      echo "release: $preset links the C library of Debian $suite, $version, the oldest release whose security suite still covers its processor"
    fi
    deb=build/libc-source/glibc-source_${version}_all.deb
    [ -f "$deb" ] || debian_download "$PWD/build/downloads/libc/$preset/apt" build/libc-source "glibc-source=$version"
  done
  # The apt states, over a gigabyte of lists, have done their work: the packages are fetched.
  rm -rf build/downloads/libc/*/apt build/downloads/libc/*/apt.*
}
# given_downloads DIR PRESET...: each preset's fetched C library, given to its tree in the clone
# DIR (. for this one), which then downloads nothing.
given_downloads() {
  local dir=$1 preset
  shift
  for preset in "$@"; do
    [ -d "build/downloads/libc/$preset" ] || continue
    mkdir -p "$dir/build/$preset/libc"
    cp -r "build/downloads/libc/$preset/debs" "$dir/build/$preset/libc/"
  done
}

# reached WHERE: whether Debian's archive (its InRelease of the root's suite) and npm's registry,
# which the fetch phase fetches from, answer from WHERE, the fetch phase or an offline one; each
# probe said in the log. The fetch phase must reach both, so that a dead network is not taken for
# a closed one; an offline phase must reach neither, or it fails: every run proves that the
# offline phases run where nothing reaches out.
reached() {
  local archive suite registry reached=() unreached=() said
  archive=$(debian_archive)
  suite=$(debian_suite)
  archive=$archive/dists/$suite/InRelease
  registry=$(npm config get registry)
  said=$(/usr/lib/apt/apt-helper -o Acquire::Retries=0 -o APT::Sandbox::User=root download-file \
    "$archive" "$TMPDIR/reached" 2>&1) && reached+=("Debian's archive, $archive") ||
    unreached+=("Debian's archive, $archive (${said//$'\n'/; })")
  said=$(npm ping --fetch-retries=0 --logs-max=0 2>&1) && reached+=("npm's registry, $registry") ||
    unreached+=("npm's registry, $registry (${said//$'\n'/; })")
  if [ "$1" = fetch ]; then
    printf 'release: the fetch phase reaches %s\n' "${reached[@]}"
    [ ${#unreached[@]} -eq 0 ] || {
      printf 'release: the fetch phase cannot reach %s\n' "${unreached[@]}" >&2
      return 1
    }
  else
    [ ${#reached[@]} -eq 0 ] || {
      printf 'release: the offline phases reach %s\n' "${reached[@]}" >&2
      fail "the offline phases can reach the network the fetch phase fetched from: they must run in a network namespace with no way out (tools/debian.sh's in_debian_root --offline)"
    }
    printf 'release: offline, as expected: %s cannot be reached from here\n' "${unreached[@]%% (*}"
  fi
}

# The runtimes the root's compilers link into the programs are the newest Debian serves now, as an
# apt state of the release's own says (Debian may have published one since the root was made);
# the C libraries were fetched at the newest anyway.
task_runtimes() {
  local architecture suite runtimes runtime newest installed served
  architecture=$(dpkg --print-architecture)
  suite=$(debian_suite)
  debian_apt_state "$PWD/build/apt" "$architecture" "$suite"
  runtimes=$(release_runtimes)
  # shellcheck disable=SC2086 # a list of packages
  newest=$(debian_newest "$PWD/build/apt" $runtimes)
  for runtime in $runtimes; do
    installed=$(LC_ALL=C dpkg-query --show --showformat='${Version}' "$runtime")
    served=$(sed -n "s/^${runtime%%:*} //p" <<<"$newest")
    [ -n "$served" ] || fail "Debian $suite serves no $runtime, which a compiler of the release links in: a package the root holds is no longer served, so make the root anew (bash tools/debian.sh debian_remove build/release-root) and run make.sh again"
    if dpkg --compare-versions "$installed" lt "$served"; then
      leave_out "$runtime $served, the newest Debian serves; the root has $installed, as Debian served a newer one while it ran (run make.sh again, which brings the root up to date first)"
    fi
  done
}

# Each package preset's workflow, from scratch (a tree built before the packages changed would
# not link again, and the rebuilds would differ from it): configure, build, pack, and the tests,
# which unpack the archive cpack left in the tree; the archive tested is kept aside, in
# build/tested. Then, in the same tree, the release's archive packed again without the tests
# (build.sh): the same bytes as tested. Each preset is one chain, all at once.
chain() {
  local file name
  rm -rf "build/$1"
  # A Debian package's chain is its build; its checks come once it is a release file (task_debs).
  if [[ $1 == deb-* ]]; then
    CMAKE_BUILD_PARALLEL_LEVEL=$2 bash release/build.sh --archive "$1"
    return
  fi
  given_downloads . "$1"
  CMAKE_BUILD_PARALLEL_LEVEL=$2 CTEST_PARALLEL_LEVEL=$2 cmake --workflow --preset "$1"
  name=$(cpack_setting "$1" CPACK_PACKAGE_FILE_NAME)
  cp "build/$1/$name".* build/tested/
  CMAKE_BUILD_PARALLEL_LEVEL=$2 bash release/build.sh --archive "$1"
  for file in "build/$1/$name".*; do
    cmp "$file" "build/tested/${file##*/}" ||
      fail "${file##*/} is not the archive that was tested: packed again without the tests, it differs, and the pack is not the same bytes for every packer (diffoscope build/tested/${file##*/} $file shows how)"
  done
}
# The watch (updates.sh, release/README.md): on this release, it names only the archives whose C
# library is a fallback (debian_libc), and exits 1 if there are any; on a
# copy whose x86-64 bill says its C library is an older version of the release's suite (its
# component, package URL and binary package), it names it and prints the CVEs fixed since, not
# those of that version itself; on a malformed bill, it stops with an error that says so. The
# first two ask Debian at the same time. Each runs under tr_TR.UTF-8 (locales-all's), as a user's
# may be: what the watch reads of apt and dpkg, and matches, must not change with it.
task_watch() {
  # The pinned case, of Debian's changelog of the suite's glibc: the version the bill is set back
  # to, a CVE fixed after it (in u14) and one fixed in it. A move of the release's suite sets
  # these four anew.
  local suite=bookworm version=2.36-9+deb12u13 fixed_since=CVE-2026-0861 fixed_in=CVE-2025-8058
  local x86_64_bill libc older malformed root_suite name archive_version preset
  root_suite=$(debian_suite)
  [ "$root_suite" = "$suite" ] ||
    fail "the watch's pinned case (glibc $version, $fixed_since and $fixed_in) is Debian $suite's, and the release is made in $root_suite: set task_watch's suite, version and CVEs to one of that release's glibc, a CVE fixed after it and one fixed in it"
  name=$(cpack_setting "${archives[0]}" CPACK_PACKAGE_NAME)
  archive_version=$(cpack_setting "${archives[0]}" CPACK_PACKAGE_VERSION)
  x86_64_bill=$name-$archive_version-Linux-x86_64.cdx.json
  [ -f "build/release/$x86_64_bill" ] || fail "the release has no $x86_64_bill"
  libc=$(cmake -D BILLS="build/release/$x86_64_bill" -P tools/bill_packages.cmake | awk '$2 == "libc6-dev" { print $4 }')
  older=$(mktemp -d)
  cp build/release/*.cdx.json "$older"
  sed -i "s/${libc//+/[+]}/$version/g; s/${libc//+/%2B}/${version//+/%2B}/g" "$older/$x86_64_bill"
  grep -qF "\"$version\"" "$older/$x86_64_bill" || fail "the copy of $x86_64_bill was not set back"
  # Its signing key expires in 30 days, which the watch says apart from the fixes.
  local home expiring
  home=$(mktemp -d)
  gpg --batch --quiet --homedir "$home" --passphrase '' --quick-gen-key "a key about to expire <soon@example.invalid>" \
    ed25519 sign 30d 2>/dev/null
  gpg --batch --homedir "$home" --armor --export >"$older/rubrica-signing-key.asc"
  gpgconf --homedir "$home" --kill gpg-agent
  expiring=$(date -u -d +30days +%Y-%m-%d)
  malformed=$(mktemp -d)
  head -c 100 "build/release/$x86_64_bill" >"$malformed/$x86_64_bill"
  local status=0
  ! compgen -G 'build/downloads/libc/*/debs/wanted' >/dev/null || status=1
  watch build/release
  watch "$older"
  watched build/release "$status"
  watched "$older" 1
  grep -q "^${x86_64_bill%.cdx.json}: libc6-dev:amd64 $version, newer: " "$TMPDIR/${older##*/}.watched" ||
    fail "the watch did not name the C library set back"
  grep -qF "$fixed_since" "$TMPDIR/${older##*/}.watched" ||
    fail "the watch did not print $fixed_since, fixed after $version: if glibc's changelog no longer names it so, pin task_watch on a version and CVEs Debian's changelog gives today; else the watch's reading (release/cve_items.sh) is at fault"
  grep -q "^key: the release's signing key [0-9A-F]* expires on $expiring: renew it" "$TMPDIR/${older##*/}.watched" ||
    fail "the watch did not say that the signing key beside the release expires on $expiring"
  if grep -qF "$fixed_in" "$TMPDIR/${older##*/}.watched"; then
    fail "the watch printed $fixed_in, which the bundled $version fixed: the watch's reading of the changelog (release/cve_items.sh) is at fault, or the pinned case (task_watch) no longer fits Debian's changelog"
  fi
  watch "$malformed"
  watched "$malformed" 2
  # On the release itself, the watch names exactly the archives whose C library is a fallback.
  local named expected=''
  for preset in "${archives[@]}"; do
    [ ! -f "build/downloads/libc/$preset/debs/wanted" ] ||
      expected+="$(cpack_setting "$preset" CPACK_PACKAGE_FILE_NAME)"$'\n'
  done
  named=$(sed -n 's/^\([^ :]*\): .*/\1/p' "$TMPDIR/release.watched" | sort -u)
  expected=$(sort -u <<<"$expected" | sed '/^$/d')
  [ "$named" = "$expected" ] ||
    fail "on the release, the watch named ${named:-no archive} (${named:+its lines above}), and the archives whose C library is a fallback are ${expected:-none}"
  grep -q "^updates: a bill cannot be read: .*$x86_64_bill" "$TMPDIR/${malformed##*/}.watched" ||
    fail "the watch did not name the malformed bill"
}
# watched FOLDER STATUS: waits for the watch on FOLDER, started by watch, which must exit STATUS.
declare -A watching
watch() { LC_ALL=tr_TR.UTF-8 bash release/updates.sh "$1" >"$TMPDIR/${1##*/}.watched" 2>&1 & watching[$1]=$!; }
watched() {
  local status=0
  wait "${watching[$1]}" || status=$?
  cat "$TMPDIR/${1##*/}.watched"
  [ "$status" -eq "$2" ] || fail "the watch exited $status on $1, and $2 was expected"
}

# reprotest builds the release files again in a clone, varying time, time zone, locale, umask,
# build path, HOME, CPUs, environment, file order, host name and more, and compares every file
# of build/compared (every release file but those that record one Debian build, and SHA256SUMS
# without their lines: build.sh) with the ones just tested; release/README.md says why its user_group
# variation is left out, and the rebuild by nobody stands in for it. disorderfs varies the file
# order where FUSE is open (see above).
# Its CPU variation pins the build to a random number of the cores, at least half its jobs.
task_reprotest() {
  mkdir -p "$TMPDIR/control/source-root/build"
  cp -r build/compared "$TMPDIR/control/source-root/build/"
  clone_for_rebuild "$TMPDIR/varied"
  local varied status=0
  reprotest --verbosity=0 --diffoscope-arg=--text=- --control-build "$TMPDIR/control" \
    --store-dir "$TMPDIR/store" --min-cpus="$(((${1:-2} + 1) / 2))" --variations="$variations" \
    -s "$TMPDIR/varied" "bash release/build.sh -j ${1:-2}" 'build/compared/*' || status=$?
  [ "$status" -ne 0 ] || return 0
  # The files that differ, where reprotest kept the varied build's.
  varied=$(find "$TMPDIR/store" -name SHA256SUMS -path '*experiment*' -printf '%h\n' 2>/dev/null | head -n 1)
  [ -z "$varied" ] || diff -rq "$TMPDIR/control/source-root/build/compared" "$varied" || true
  fail "reprotest failed: the rebuild under other conditions gave other bytes, or did not run. diffoscope's report above shows what differs, file by file${varied:+, and the lines just above name the files}"
}
# clone_for_rebuild DIR: a clone of HEAD, given what the fetch phase downloaded (the C libraries'
# sources, and each package preset's C library packages), so that it links the same.
clone_for_rebuild() {
  git clone -q . "$1"
  mkdir -p "$1/build"
  cp -r build/libc-source "$1/build/"
  mkdir -p "$1/build/downloads"
  cp -r build/downloads/runtimes "$1/build/downloads/"
  cp -r build/signing-key "$1/build/"
  given_downloads "$1" "${archives[@]}"
}

# The release files built by nobody, in a clone nobody owns, must be the same bytes (build/compared).
# Its folder is in /tmp, which nobody can reach; TMPDIR may be a folder only its owner can.
task_by_nobody() {
  # Not local: the trap reads it as the task ends.
  others=$(mktemp -d /tmp/rubrica-nobody.XXXXXX)
  trap 'rm -rf "$others"' EXIT
  chmod 755 "$others"
  clone_for_rebuild "$others/clone"
  mkdir "$others/tmp"
  chown -R nobody:nogroup "$others/clone" "$others/tmp"
  (cd "$others/clone" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME="$others/tmp" TMPDIR="$others/tmp" bash release/build.sh -j "${1:-2}")
  diff -r build/compared "$others/clone/build/compared" ||
    fail "a build by another user gave other bytes: diff names the files that differ, above"
}

# The README's Windows line that runs the program, under Wine's cmd; then the source archive,
# unpacked where there is no git: the README's run and test lines pass. (The Linux lines are
# followed in each archive's root: task_in_root.)
task_followed() {
  local fence='```' dir lines line source_archive archive_version windows
  # The Windows lines that run the program, in a batch file, with each Windows archive in the
  # first (@: without the echo of each line).
  lines=$(sed -n "/^${fence}bat\$/,/^$fence\$/p" README.md | sed '1d; $d')
  line=$(grep -m1 'bin\\rubrica\.exe$' <<<"$lines" || true)
  [[ $lines == "set archive="* && -n $line ]] ||
    fail "README.md's bat fence must begin with set archive=... and hold the line that runs rubrica.exe"
  for windows in build/release/rubrica-*-Windows-*.zip; do
    windows=${windows##*/}
    dir=$(mktemp -d)
    cmake -E chdir "$dir" cmake -E tar xf "$PWD/build/release/$windows"
    printf '@set archive=%s\r\n@%s\r\n' "${windows%.zip}" "$line" >"$dir/followed.bat"
    # Wine as the mingw preset's emulator line runs it, whose description says why.
    (cd "$dir" && env -u TMPDIR WINEPREFIX="$TMPDIR/wine" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= \
      wine cmd /c followed.bat) >"$TMPDIR/followed"
    # shellcheck disable=SC2310 # rubrica_lines is one printf
    rubrica_lines | sed 's/$/\r/' | cmp -s - "$TMPDIR/followed" || {
      cat "$TMPDIR/followed" >&2
      fail "under Wine, the README's Windows lines for $windows printed the above"
    }
  done

  # The source archive, unpacked where there is no git: the README's run and test lines pass.
  dir=$(mktemp -d)
  archive_version=$(cpack_setting "${archives[0]}" CPACK_PACKAGE_VERSION)
  source_archive=rubrica-$archive_version.tar.gz
  cmake -E chdir "$dir" cmake -E tar xf "$PWD/build/release/$source_archive"
  for line in "${readme_commands[@]:0:2}"; do
    (cd "$dir/${source_archive%.tar.gz}" && bash -c "$line")
  done
}

# The Debian packages, checked as Debian checks them: lintian (Debian 12's) names no error and no
# warning in each package, the .dsc and each .changes (and what --pedantic adds is shown); the
# program is the dynamic one, and its header is its processor's, the oldest core its Debian
# supports among it (deb_processors; a program that uses no newer instruction today runs on that
# core all the same). Each is installed in a root of its processor (task_in_root).
task_debs() {
  local deb said program files architecture
  for deb in build/release/rubrica_*.deb; do
    program=$(mktemp)
    dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/rubrica >"$program"
    LC_ALL=C readelf --program-headers "$program" | grep -q 'Requesting program interpreter' ||
      fail "${deb##*/} holds a static program: a Debian package links the distribution's runtimes dynamically, which its updates patch (debian/rules)"
    architecture=$(dpkg-deb --field "$deb" Architecture)
    cmake -D TOOL=readelf -D FORMAT=ELF -D "PROCESSOR=${deb_processors[$architecture]}" -D "PROGRAM=$program" \
      -P tests/archive/processor.cmake || fail "${deb##*/}'s program is not for its processor, $architecture (above)"
  done
  # One run of lintian for all, which reads each file once.
  files=(build/release/rubrica_*.deb build/release/rubrica-archive-keyring_*.deb build/release/rubrica_*.dsc
    build/release/rubrica_*.changes)
  echo "lintian ${files[*]##*/}:"
  said=$(lintian --fail-on error,warning "${files[@]}" 2>&1) || {
    printf '%s\n' "$said" >&2
    fail "lintian names errors or warnings (above): mend them, or override one in debian/ with its reason"
  }
  printf '%s\n' "$said"
  echo "lintian --pedantic --display-info, shown:"
  lintian --pedantic --display-info "${files[@]}" 2>&1 || true
}

# In the fresh minimal root SUITE-ARCH of deb_roots, offline: the package of its processor (the
# same, on Debian 13 for amd64 and arm64) is installed by apt as a user installs it; its Depends
# names, for each library its program needs (readelf's NEEDED), the package of the root that
# ships it; rubrica prints its lines, on the oldest core the processor's Debian supports too
# (oldest_cpu); man finds its page; and a purge leaves no file of it behind (but dpkg's, apt's
# and man-db's records). Then the README's Linux lines, word for word, for each archive of that
# processor whose root this is (the first of deb_roots for it), in an empty folder holding the
# archive and SHA256SUMS: the program prints its lines, man shows its page and still finds the
# system's pages after. The root goes once done; its log stays. The signature's roots stay for
# the signature's lines, and apt_roots for the repository's, at the end.
task_in_root() {
  local check=$1 root=$PWD/build/release-root/checks/$1 architecture=${1#*-} suite=${1%-*}
  local deb program libraries library multiarch owners owner depends preset archive lines cpu fence='```'
  local first processor manpath expected
  expected=$(rubrica_lines)
  local where="in a fresh Debian $suite root for $architecture" binfmt printed
  cpu=${oldest_cpu[$architecture]:-}
  binfmt=$(debian_binfmt "$architecture")
  [ -z "$binfmt" ] || where+=", under qemu"
  deb=$(echo build/release/rubrica_*_"$architecture".deb)
  if [ -f "$deb" ]; then
    program=$(mktemp)
    dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/bin/rubrica >"$program"
    multiarch=$(dpkg-architecture "-a$architecture" -qDEB_HOST_MULTIARCH 2>/dev/null)
    depends=$(dpkg-deb --field "$deb" Depends)
    libraries=$(LC_ALL=C readelf --dynamic "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
    [ -n "$libraries" ] || fail "${deb##*/}'s program needs no library, which readelf cannot be right about"
    # One of the two paths is dpkg's, whichever merged /usr shows.
    # shellcheck disable=SC2310 # in_debian_root is one command
    owners=$(in_debian_root --offline "$root" "" "for library in ${libraries//$'\n'/ }; do
      { LC_ALL=C dpkg-query --search /lib/$multiarch/\$library /usr/lib/$multiarch/\$library 2>/dev/null || true; } |
        sed -n \"1s/:[^:]*: .*/ \$library/p\"; done") || true
    for library in $libraries; do
      owner=$(awk -v library="$library" '$2 == library { print $1 }' <<<"$owners")
      [ -n "$owner" ] || fail "${deb##*/}'s program needs $library, which no package of the root ships, $where"
      [[ ", $depends" == *", $owner "* || ", $depends" == *", $owner,"* || ", $depends" == *"| $owner "* ]] ||
        fail "${deb##*/}'s program needs $library, of $owner, and its Depends ($depends) does not name $owner: let dpkg-shlibdeps write it (\${shlibs:Depends}, debian/control)"
    done
    echo "${deb##*/}: Depends: $depends, naming the package of each library its program needs, $where"
    mkdir -p "$root/tmp/check"
    cp "$deb" "$root/tmp/check/"
    echo "${deb##*/} $where: apt-get install, rubrica${cpu:+ (and on the qemu core $cpu)}, man -w rubrica, apt-get purge:"
    # shellcheck disable=SC2016,SC2310 # expanded in the root; in_debian_root is one command
    in_debian_root --offline "$root" "" '
      files() { find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /var/lib/dpkg \
        -o -path /var/lib/apt -o -path /var/cache -o -path /var/log \) -prune -o -print | sort; }
      files >/tmp/before
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends ./tmp/check/'"${deb##*/}"' >/dev/null
      rubrica | tee /tmp/printed
      printf "Caio\nPallino\nTrovato: Pinco\n" | cmp - /tmp/printed
      if [ -n "'"$cpu"'" ]; then
        QEMU_CPU='"$cpu"' rubrica >/tmp/printed
        printf "Caio\nPallino\nTrovato: Pinco\n" | cmp - /tmp/printed
      fi
      man -w rubrica
      DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq rubrica >/dev/null
      files >/tmp/after
      diff /tmp/before /tmp/after' || fail "${deb##*/} did not install, run, show its page and purge clean $where (above: what failed, or the files a purge left)"
  fi
  lines=$(sed -n "/^${fence}sh\$/,/^$fence\$/p" README.md | sed '1d; $d')
  [[ $lines == "archive="* ]] || fail "README.md's sh fence, its Linux release lines, must begin with archive=..."
  first=$(first_root "$architecture")
  for preset in "${archives[@]}"; do
    processor=$(preset_variable "$preset" RUBRICA_LIBC_ARCHITECTURE)
    [[ $processor == "$architecture" && $first == "$check" ]] || continue
    archive=$(cpack_setting "$preset" CPACK_PACKAGE_FILE_NAME)
    mkdir -p "$root/tmp/followed/$archive"
    cp build/release/SHA256SUMS "build/release/$archive.tar.gz" "$root/tmp/followed/$archive/"
    echo "the README's Linux lines for $archive, $where${cpu:+, on the qemu core $cpu}:"
    printf '%s\n' "archive=$archive" "${lines#*$'\n'}"
    # shellcheck disable=SC2310 # in_debian_root is one command
    in_debian_root --offline "$root" "" "cd /tmp/followed/$archive && HOME=\$PWD MANPAGER=cat ${cpu:+QEMU_CPU=$cpu} \
      bash -euc $(printf %q "archive=$archive"$'\n'"${lines#*$'\n'}"$'\n'manpath)" >"$TMPDIR/followed-$archive" 2>&1 || {
      cat "$TMPDIR/followed-$archive" >&2
      fail "the README's Linux lines for $archive failed $where, printing the above"
    }
    cat "$TMPDIR/followed-$archive"
    printed=$(grep -A2 -x Caio "$TMPDIR/followed-$archive" || true)
    [ "$printed" = "$expected" ] || fail "$archive's rubrica did not print its lines, $where"
    grep -q '^ *rubrica - file two persons' "$TMPDIR/followed-$archive" || fail "man rubrica did not show $archive's page, $where"
    manpath=$(tail -n1 "$TMPDIR/followed-$archive")
    [[ ":$manpath:" == *:/usr/share/man:* ]] ||
      fail "after the README's lines for $archive, man no longer finds the system's pages, $where"
  done
  [[ " ${signature_roots[*]} " == *":$check "* || " ${apt_roots[*]} " == *" $check "* ]] || debian_remove "$root"
}
# first_root ARCH: the first root of deb_roots for that processor.
first_root() {
  local check
  for check in "${deb_roots[@]}"; do
    [ "${check#*-}" != "$1" ] || { echo "$check" && return 0; }
  done
}

# The amd64 package rebuilt from the source package alone, in a fresh root of the release's suite
# that holds only Debian's build essentials and the Build-Depends (made in the fetch phase), as a
# Debian maintainer would: dpkg-source -x, dpkg-checkbuilddeps, dpkg-buildpackage -b. It must be
# the release's amd64 package, byte for byte. The root goes once done; its log stays.
task_rebuilt() {
  local root=$PWD/build/release-root/checks/rebuild version deb
  version=$(cmake -P tools/project_version.cmake)
  deb=rubrica_${version}-1_amd64.deb
  mkdir -p "$root/tmp/rebuild"
  cp build/release/rubrica_"$version"{.orig.tar.gz,-1.dsc,-1.debian.tar.xz} "$root/tmp/rebuild/"
  # shellcheck disable=SC2016,SC2310 # expanded in the root; in_debian_root is one command
  in_debian_root "$root" "" "cd /tmp/rebuild && dpkg-source -x rubrica_$version-1.dsc rubrica-$version &&
    cd rubrica-$version && dpkg-checkbuilddeps && dpkg-buildpackage -us -uc -b" ||
    fail "the amd64 package could not be built from the source package alone, in a fresh root of its Build-Depends (above)"
  cmp "$root/tmp/rebuild/$deb" "build/release/$deb" ||
    fail "$deb, built again from the source package alone in a fresh root, differs from the release's (diffoscope shows how)"
  echo "$deb: built again from the source package alone, in a fresh root of its Build-Depends, the same bytes"
  debian_remove "$root"
}

# The repository of a lower version, for the upgrade's test: the same sources, as a rehearsal of
# version 0.0.0 (project() set so in a clone, and committed there, dated a day before), its
# packages for apt_roots' processors and its repository (repository.sh), in build/lower.
task_lower() {
  local clone=$TMPDIR/lower check architectures=()
  clone_for_rebuild "$clone"
  for check in "${apt_roots[@]}"; do
    [[ " ${architectures[*]} " == *" ${check#*-} "* ]] || architectures+=("${check#*-}")
  done
  (
    cd "$clone"
    sed -i 's/^\(project(rubrica VERSION \)[0-9.]*/\10.0.0/' CMakeLists.txt
    # A day before the release's commit: apt takes no Release older than the one it has read.
    GIT_COMMITTER_DATE="@$((SOURCE_DATE_EPOCH - 86400))" git -c user.name=rubrica \
      -c user.email=rehearsal@example.invalid commit -q -am "A rehearsal of version 0.0.0"
    export DEB_BUILD_OPTIONS=nocheck
    bash release/deb.sh --source
    for architecture in "${architectures[@]}"; do
      bash release/deb.sh "$architecture"
    done
    bash release/repository.sh build/release
  )
  rm -rf build/lower
  cp -r "$clone/build/release" build/lower
}

# task NAME JOBS: the task of that name, or task_in_root of a root of deb_roots, SUITE-ARCH.
task() {
  if [[ $1 == *-* ]]; then
    task_in_root "$1"
  else
    "task_$1" "$2"
  fi
}

case $part in
fetch)
  reached fetch
  fetch_all
  ;;
offline)
  reached offline
  # The validator installs from npm's cache, filled in the fetch phase.
  export npm_config_cache=$PWD/build/downloads/npm npm_config_offline=true
  # What the package presets' texts and the README's rows say of their compilers, against the
  # root's, where the compilers are the release's.
  check_preset_texts release
  # The commit's time, for every stamp; build.sh sets the same.
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
  rm -rf build/tested && mkdir build/tested
  # The Debian source package, which each Debian package's chain builds from.
  status=0
  # shellcheck disable=SC2310 # bounded returns at each failure itself
  bounded phase source bash -c 'bash release/deb.sh --source >build/logs/release/source.log 2>&1' || status=$?
  [ "$status" -eq 0 ] || {
    cat "$logs/source.log" >&2
    fail "the Debian source package could not be made: its log is above"
  }
  took "the Debian source package"
  # The jobs shared evenly, those left over to the last presets (Windows' tests under Wine take
  # longest); one each at least.
  chains=()
  for name in "${deb_architectures[@]}"; do
    chains+=("deb-$name:1")
  done
  count=${#archives[@]}
  for i in "${!archives[@]}"; do
    chains+=("${archives[i]}:$((jobs > count ? jobs / count + (i >= count - jobs % count) : 1))")
  done
  at_once "${keep_going[@]}" phase "$jobs" "$logs" chain "${chains[@]}"
  took "the presets' workflows and archives"
  # The buildinfo, read as Debian's control format by dpkg's own parser: a paragraph per archive.
  bounded phase files bash -c 'bash release/build.sh --files && perl release/buildinfo.pl build/release'
  took "the release's other files"
  # What follows reads build/release and writes elsewhere, so it runs at once: the two rebuilds,
  # sharing the jobs but two, the README's lines and the Debian packages' checks.
  half=$(((jobs - 2) / 2 > 1 ? (jobs - 2) / 2 : 1))
  # Each Linux archive's README lines are followed in a root of its processor.
  for preset in "${archives[@]}"; do
    architecture=$(preset_variable "$preset" RUBRICA_LIBC_ARCHITECTURE)
    [ -z "$architecture" ] || first=$(first_root "$architecture")
    [ -z "$architecture" ] || [ -n "$first" ] ||
      fail "$preset's archive is for $architecture, which no root of .ci/packages.sh's deb_roots is: add one, where its README lines are followed"
  done
  # Each root of deb_roots is a task, but those this rehearsal left out (fetch).
  roots=()
  for check in "${deb_roots[@]}"; do
    grep -qxF "$check" build/release-root/checks/left-out 2>/dev/null || roots+=("$check")
  done
  at_once "${keep_going[@]}" phase "$jobs" "$logs" task "reprotest:$half" "by_nobody:$half" followed debs rebuilt \
    lower "${roots[@]}"
  # What lintian said, and what each root ran, shown whole; and the rebuild's word.
  cat "$logs/debs.log"
  for check in "${roots[@]}"; do
    cat "$logs/$check.log"
  done
  tail -n 1 "$logs/rebuilt.log"
  took "the rebuilds, the README's lines and the Debian packages' checks"
  ;;
online)
  # Both ask Debian at once; what the runtimes' check left out is shown, as it fails no rehearsal.
  at_once "${keep_going[@]}" phase "$jobs" "$logs" task runtimes watch
  cat "$logs/runtimes.log"
  took "the runtimes' check and the watch"
  ;;
esac
