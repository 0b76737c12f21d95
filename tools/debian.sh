#!/usr/bin/env bash
# What the project's scripts ask of Debian: the package that holds a file, the machine's release,
# its archive, roots of their own (made, and entered), and apt states of their own, for a build
# tree, the release or the watch (their own sources, lists and cache; the machine's apt is
# neither used nor changed). Sourced by
# tools/project.sh, release/updates.sh and release/cve_items.sh; CMake runs one as
# `bash tools/debian.sh FUNCTION ARGUMENT...`. Every apt and dpkg output read here is read in the
# C locale (LC_ALL=C before the command): apt translates its words (Candidate: is Kandidat: in
# Swedish), dpkg its diversion lines. What is only shown stays in the user's language. And each
# script that sources this file calls c_collation first, for its own matching.

# c_collation: the C collation for the calling script's own matching (sed, grep, and bash's =~
# and case), whatever the user's locale: a range such as [a-z] follows the collation, and
# Turkish's leaves out the i. Every other category, what is shown among them, stays the user's:
# a LC_ALL, which would override LC_COLLATE, is spread over them.
c_collation() {
  local category
  if [ -n "${LC_ALL:-}" ]; then
    for category in CTYPE NUMERIC TIME MONETARY MESSAGES PAPER NAME ADDRESS TELEPHONE \
      MEASUREMENT IDENTIFICATION; do
      export "LC_$category=$LC_ALL"
    done
    unset LC_ALL
  fi
  export LC_COLLATE=C
}

# debian_owners FILE...: the installed Debian packages that hold the files, a name a line, each
# once. dpkg may know a file under /bin that merged /usr shows under /usr/bin, or by the name of
# the link that reached it.
debian_owners() {
  local file real found
  for file in "$@"; do
    real=$(readlink -f "$file")
    found=$(export LC_ALL=C && { dpkg-query --search "$real" 2>/dev/null ||
      dpkg-query --search "${real#/usr}" 2>/dev/null || dpkg-query --search "$file" 2>/dev/null; }) || {
      echo "no installed Debian package holds $file" >&2
      return 1
    }
    grep -v '^diversion ' <<<"$found" | sed 's/: .*//; s/, /\n/g'
  done | sort -u
}

# debian_os_release FIELD: a field of this machine's /etc/os-release, unquoted (VERSION_CODENAME,
# VERSION_ID, PRETTY_NAME); nothing on a host without it. The one place the scripts, and the
# release's CMake (as `bash tools/debian.sh debian_os_release FIELD`), read it.
debian_os_release() { sed -n "s/^$1=\"\{0,1\}\([^\"]*\)\"\{0,1\}\$/\1/p" /etc/os-release 2>/dev/null || true; }

# debian_suite: the code name of this machine's Debian release (none on a host of another family).
debian_suite() { debian_os_release VERSION_CODENAME; }

# debian_archive [security]: the address of Debian's archive (or of its security archive), as
# this machine's apt sources name it for the machine's own release, or as the variable
# RUBRICA_DEBIAN_ARCHIVE (RUBRICA_DEBIAN_SECURITY) says, which a maintainer sets where the
# machine has no Debian apt sources. apt reads the sources, in either format; an address is never
# written in the project.
debian_archive() {
  local suite address variable=RUBRICA_DEBIAN_ARCHIVE
  [ -z "${1:-}" ] || variable=RUBRICA_DEBIAN_SECURITY
  if [ -n "${!variable:-}" ]; then
    echo "${!variable}"
    return 0
  fi
  suite=$(debian_suite)
  address=$(LC_ALL=C apt-get update --print-uris 2>/dev/null |
    sed -n "s|^'\([^']*\)/dists/$suite${1:+-$1}/InRelease' .*|\1|p" | head -n 1)
  [ -n "$address" ] || {
    echo "this machine's apt sources name no Debian ${1:+security }archive for its own release (${suite:-none}): set $variable to its address" >&2
    return 1
  }
  echo "$address"
}

# debian_keyring: the keyring the archives debian_archive names are signed with: Debian's, or
# the one RUBRICA_DEBIAN_KEYRING names, for a mirror signed with a key of its own (the watch's
# offline tests plant one).
debian_keyring() { echo "${RUBRICA_DEBIAN_KEYRING:-/usr/share/keyrings/debian-archive-keyring.gpg}"; }

# debian_foreign PACKAGE...: the architectures the packages of another one (NAME:ARCH) name, a
# line each, each once.
debian_foreign() { printf '%s\n' "$@" | sed -n 's/^[^:]*:\(.*\)$/\1/p' | sort -u; }

# Roots are made and entered by root as itself. Any other user makes and enters them in a user
# namespace of its own, under one id map: root in it is the user outside, and ids 1 to 65535 are
# the user's first subordinate range (/etc/subuid, /etc/subgid), as mmdebstrap's unshare mode maps
# them. So nothing a root holds runs as the host's root unless root asked for it.
# debian_unshare [--binfmt=FILE] ARGUMENT...: unshare with the ARGUMENTs (--mount among them,
# then -- and the command), in that user namespace for any user but root. With --binfmt, the
# command runs programs of another processor under qemu: the namespace is a user namespace for
# root too (its ids mapped as they are), where binfmt_misc, mounted anew, holds FILE's handler
# alone (Linux 6.7 and later give each user namespace a binfmt_misc of its own), so that the
# machine's own handlers stay as they are.
# debian_remove PATH...: the paths removed, a root's files owned by subordinate ids among
# them, which only that namespace can remove.
debian_unshare() {
  local uid binfmt='' options=() sync pid status=0 fd ours theirs map
  [[ $1 != --binfmt=* ]] || { binfmt=${1#*=} && shift; }
  uid=$(id -u)
  if [ -z "$binfmt" ]; then
    if [ "$uid" -eq 0 ]; then
      unshare "$@"
    else
      unshare --user --map-auto --map-root-user "$@"
    fi
    return
  fi
  while [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  shift
  # shellcheck disable=SC2016 # expanded by the inner shell
  set -- sh -c 'mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc &&
    cat "$0" >/proc/sys/fs/binfmt_misc/register && exec "$@"' "$binfmt" "$@"
  if [ "$uid" -ne 0 ]; then
    unshare --user --map-auto --map-root-user "${options[@]}" -- "$@"
    return
  fi
  # Root writes the id map itself, once the namespace is there (newuidmap would look for root in
  # /etc/subuid); the command waits for it on a pipe, opened both ways so that neither end blocks.
  # The map is in one write, as the kernel takes it, root apart from the rest: in a user's
  # namespace, root and the subordinate ids are two ranges, and each line must lie in one.
  sync=$(mktemp -u) && mkfifo "$sync" && exec {fd}<>"$sync" && rm "$sync" || return 1
  # shellcheck disable=SC2016 # expanded by the inner shell
  unshare --user "${options[@]}" -- sh -c 'read -r _ <&3 && exec 3<&- && exec "$@"' sh "$@" 3<&"$fd" &
  pid=$!
  ours=$(readlink /proc/self/ns/user)
  theirs=$ours
  while [ "$theirs" = "$ours" ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.01
    theirs=$(readlink "/proc/$pid/ns/user" || true)
  done
  map=$'0 0 1\n1 1 65535'
  { cat <<<"$map" >"/proc/$pid/uid_map" && cat <<<"$map" >"/proc/$pid/gid_map"; } || {
    echo "debian_unshare: the id map of a user namespace could not be written" >&2
    kill "$pid" 2>/dev/null
    status=1
  }
  echo >&"$fd"
  wait "$pid" || status=$?
  exec {fd}>&-
  return "$status"
}
debian_remove() { debian_unshare -- rm -rf -- "$@"; }

# debian_binfmt ARCH: the binfmt_misc handler that runs ARCH's programs under qemu, as
# qemu-user-static ships it (/usr/lib/binfmt.d/qemu-NAME.conf) on the system that runs
# debian_unshare, whose qemu it is; nothing when this machine runs ARCH itself (arch-test -n).
# Its F flag opens qemu as it is registered, so that a root of ARCH need not hold it.
debian_binfmt() {
  local name
  ! arch-test -n "$1" >/dev/null 2>&1 || return 0
  case $1 in
  amd64) name=x86_64 ;;
  arm64) name=aarch64 ;;
  armel | armhf) name=arm ;;
  ppc64el) name=ppc64le ;;
  *) name=$1 ;;
  esac
  echo "/usr/lib/binfmt.d/qemu-$name.conf"
}

# debian_emulation_needs: says what this host lacks to run roots of other processors
# (debian_binfmt), each with the way to get it, and fails; nothing when nothing lacks.
debian_emulation_needs() {
  local missing=() kernel
  [ -f /usr/lib/binfmt.d/qemu-aarch64.conf ] ||
    missing+=("qemu's binfmt handlers, /usr/lib/binfmt.d/qemu-*.conf (on Debian, as root: apt-get install qemu-user-static)")
  if ! unshare --user --map-root-user --mount -- mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null; then
    kernel=$(uname -r)
    missing+=("a kernel that gives a user namespace a binfmt_misc of its own, Linux 6.7 or later (this one is $kernel: on Debian 12, as root, apt-get install -t bookworm-backports linux-image-amd64, then boot it)")
  fi
  [ ${#missing[@]} -eq 0 ] && return 0
  printf '%s\n' "${missing[@]}"
  return 1
}

# debian_unshare_needs: for a user other than root, says what this host lacks to make and enter
# roots in a user namespace (debian_unshare), each with the way to get it, and fails; nothing for
# root, or when nothing lacks.
debian_unshare_needs() {
  local uid user missing=() file start count free=100000 said limit restricted
  uid=$(id -u)
  [ "$uid" -ne 0 ] || return 0
  user=$(id -un)
  command -v newuidmap >/dev/null && command -v newgidmap >/dev/null ||
    missing+=("newuidmap and newgidmap, which write the id map (as root: apt-get install uidmap)")
  # The user's first range, by name or id, as unshare's --map-auto reads it, must hold the 65535
  # ids a root uses (nobody's among them).
  # A range to suggest: the first past every range given.
  for file in /etc/subuid /etc/subgid; do
    [ -f "$file" ] || continue
    while IFS=: read -r _ start count; do
      [ $((start + count)) -le "$free" ] || free=$((start + count))
    done <"$file"
  done
  for file in /etc/subuid /etc/subgid; do
    awk -F: -v user="$user" -v uid="$uid" '($1 == user || $1 == uid) { found = $3 >= 65535; exit }
      END { exit !found }' "$file" 2>/dev/null || {
      missing+=("a range of 65536 subordinate ids for $user in /etc/subuid and /etc/subgid (as root: usermod --add-subuids $free-$((free + 65535)) --add-subgids $free-$((free + 65535)) $user)")
      break
    }
  done
  if [ ${#missing[@]} -eq 0 ]; then
    said=$(unshare --user --map-auto --map-root-user true 2>&1) || {
      limit=$(cat /proc/sys/user/max_user_namespaces 2>/dev/null || true)
      restricted=$(cat /proc/sys/kernel/apparmor_restrict_unprivileged_userns 2>/dev/null || true)
      if [ "$limit" = 0 ]; then
        missing+=("user namespaces, which this kernel allows none of (as root: sysctl -w user.max_user_namespaces=10000)")
      elif [ "$restricted" = 1 ]; then
        missing+=("user namespaces, which AppArmor restricts (Ubuntu 24.04 and later; as root: sysctl -w kernel.apparmor_restrict_unprivileged_userns=0, or an AppArmor profile that allows them to unshare and mmdebstrap)")
      else
        missing+=("a user namespace, which this host refused (unshare said: $said); a container's seccomp profile may forbid them, and there root makes the roots without one")
      fi
    }
  fi
  [ ${#missing[@]} -eq 0 ] && return 0
  printf '%s\n' "${missing[@]}"
  return 1
}

# debian_root [--architecture=ARCH] ROOT SUITE VARIANT [PACKAGE...]: ROOT made anew, of this
# machine's architecture or ARCH (under qemu when this machine does not run it: debian_binfmt),
# a minimal Debian root of SUITE
# (mmdebstrap's VARIANT: minbase, as debootstrap makes, or apt, the smallest) with its updates and
# security suites in its apt sources and their lists kept (the release's bills read the suites'
# Release files there), from the archives debian_archive names, the PACKAGEs installed with it,
# none recommended; a PACKAGE of another architecture (NAME:ARCH) adds that architecture to the
# root, and to no other. mmdebstrap downloads all at once, and dpkg's force-unsafe-io spares the syncs
# that a root made anew on any failure does not need (its eatmydata hook, a little faster, needs
# dpkg-dev on the host). Its log is ROOT.log, whose end a failure shows. mmdebstrap runs in its
# root mode under debian_unshare, with a process id namespace of its own for the /proc it mounts:
# for a user, in the id map every later entry uses (mmdebstrap's unshare mode would map root in
# the root to the user's first subordinate id, not to the user).
debian_root() {
  local native='' foreign
  [[ $1 != --architecture=* ]] || { native=${1#*=} && shift; }
  local root=$1 suite=$2 variant=$3 archive security packages binfmt=''
  shift 3
  [ -z "$native" ] || binfmt=$(debian_binfmt "$native")
  foreign=$(debian_foreign "$@" | paste -sd, -)
  [ -z "$foreign" ] || [ -n "$native" ] || native=$(dpkg --print-architecture)
  # shellcheck disable=SC2310 # debian_archive returns at its failure itself
  archive=$(debian_archive) || return 1
  # shellcheck disable=SC2310 # debian_archive returns at its failure itself
  security=$(debian_archive security) || return 1
  packages=$(IFS=, && echo "$*")
  # shellcheck disable=SC2310 # debian_remove is one command
  debian_remove "$root" || return 1
  mkdir -p "$(dirname "$root")" || return 1
  # shellcheck disable=SC2310 # debian_unshare is one command
  debian_unshare ${binfmt:+"--binfmt=$binfmt"} --mount --pid --fork -- mmdebstrap --mode=root --variant="$variant" \
    --dpkgopt=force-unsafe-io --skip=cleanup/apt/lists ${packages:+"--include=$packages"} \
    ${native:+"--architectures=$native${foreign:+,$foreign}"} \
    "$suite" "$root" "deb $archive $suite main" "deb $archive $suite-updates main" \
    "deb $security $suite-security main" >"$root.log" 2>&1 || {
    echo "mmdebstrap could not make a Debian $suite root in $root; the end of its log, $root.log:" >&2
    tail -n 5 "$root.log" >&2
    return 1
  }
}

# in_debian_root [--offline] ROOT DIR COMMAND [NAME=VALUE...]: COMMAND run by bash in the Debian
# root ROOT as its root user (for any user but root, root of debian_unshare's user namespace), in
# DIR, with an empty environment but for the NAME=VALUEs; DIR (none: /), when given, is this
# machine's folder of that path, bound there. In a mount namespace of its own, which ends with it:
# /proc and /sys are the machine's, and /dev is the root's own, holding only null, zero, full,
# random, urandom, tty, a pts instance, shm and fuse, so that nothing in the root writes to the
# machine's other devices. Its fuse is a node of its own, open to every user as Debian makes it,
# where root enters (the machine's is left as it is); for another user, the machine's, where it is
# open to that user. With --offline, in a network namespace of its own too, whose one interface,
# loopback, is down: every connection fails at once, and nothing reaches out. Entered with
# pivot_root, not chroot: a chrooted process cannot make the user namespaces reprotest's
# variations use. The resolver's settings, and npm's (its configuration and the certificates
# NODE_EXTRA_CA_CERTS names), are copied in first.
in_debian_root() {
  local net=() uid
  [ "$1" != --offline ] || { net=(--net) && shift; }
  local root=$1 dir=$2 command=$3 ca=${NODE_EXTRA_CA_CERTS:-} architecture binfmt
  shift 3
  uid=$(id -u)
  # The root's processor, the first of its dpkg's architectures (mmdebstrap writes them so).
  architecture=$(head -n 1 "$root/var/lib/dpkg/arch")
  binfmt=$(debian_binfmt "$architecture")
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  [ ! -f /etc/npmrc ] || cp /etc/npmrc "$root/etc/npmrc"
  if [ -n "$ca" ] && [ -f "$ca" ]; then
    mkdir -p "$root$(dirname "$ca")" && cp "$ca" "$root$ca"
    set -- "$@" "NODE_EXTRA_CA_CERTS=$ca"
  fi
  # The marks of the bounded tasks it runs in (tools/tasks.sh's bounded_start), which end it.
  [ -z "${RUBRICA_BOUNDS:-}" ] || set -- "$@" "RUBRICA_BOUNDS=$RUBRICA_BOUNDS"
  # shellcheck disable=SC2016 # expanded by the inner shells
  debian_unshare ${binfmt:+"--binfmt=$binfmt"} --mount "${net[@]}" --propagation private -- bash -c '
    root=$1 dir=$2 command=$3 uid=$4
    shift 4
    # pivot_root is in sbin, which an ordinary user'"'"'s PATH may leave out.
    PATH=$PATH:/usr/sbin:/sbin
    mount --bind "$root" "$root" && mount --rbind /proc "$root/proc" && mount --rbind /sys "$root/sys" &&
      mount -t tmpfs -o mode=755,nosuid tmpfs "$root/dev" || exit 1
    for node in null zero full random urandom tty; do
      : >"$root/dev/$node" && mount --bind "/dev/$node" "$root/dev/$node" || exit 1
    done
    # Root of a user namespace, entering a root from one, may make no node: it binds.
    if [ "$uid" -eq 0 ] && [ -c /dev/fuse ] &&
      mknod -m 666 "$root/dev/fuse" c "$(stat -c 0x%t /dev/fuse)" "$(stat -c 0x%T /dev/fuse)" 2>/dev/null; then
      :
    elif [ -r /dev/fuse ] && [ -w /dev/fuse ]; then
      : >"$root/dev/fuse" && mount --bind /dev/fuse "$root/dev/fuse" || exit 1
    fi
    mkdir "$root/dev/pts" "$root/dev/shm" &&
      mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts" &&
      mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm" &&
      ln -s pts/ptmx "$root/dev/ptmx" && ln -s /proc/self/fd "$root/dev/fd" &&
      ln -s /proc/self/fd/0 "$root/dev/stdin" && ln -s /proc/self/fd/1 "$root/dev/stdout" &&
      ln -s /proc/self/fd/2 "$root/dev/stderr" || exit 1
    if [ -n "$dir" ]; then
      mkdir -p "$root$dir" && mount --bind "$dir" "$root$dir" || exit 1
    fi
    mkdir -p "$root/.host" && cd "$root" && pivot_root . .host &&
      exec /usr/bin/env -i HOME=/root TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        "$@" /bin/bash -euo pipefail -c "umount -l /.host && cd \"\$0\" && $command" "${dir:-/}"
  ' in_debian_root "$root" "$dir" "$command" "$uid" "$@"
}

# debian_serves ADDRESS SUITE: whether the archive at ADDRESS serves SUITE; when not, says whether
# the archive could not be reached or no longer has the suite.
debian_serves() {
  local status=0
  wget -q -O /dev/null "$1/dists/$2/InRelease" || status=$?
  case $status in
  0) return 0 ;;
  8) echo "$1 no longer serves $2 (no dists/$2/InRelease there)" >&2 ;;
  *) echo "$1 cannot be reached for $2 (wget's exit status $status)" >&2 ;;
  esac
  return 1
}

# debian_apt STATE COMMAND ARGUMENT...: apt-get or apt-cache (COMMAND) on the apt state in the
# folder STATE that debian_apt_state made, of one architecture, with its own sources, lists and
# cache (kept, whatever the machine's apt configuration says, so that each call need not build it
# again): the machine's own sources, lists, cache and architectures are neither used nor changed.
# Its downloads run as the caller: the state lies in the caller's own folders, which apt's _apt
# user cannot enter, so apt would do the same as root, with a warning for each file.
debian_apt() {
  local state=$1 command=$2 architecture user
  architecture=$(cat "$state/architecture")
  user=$(id -un)
  shift 2
  "$command" -q -o Dir::State="$state" -o Dir::Cache="$state" \
    -o Dir::Cache::pkgcache=pkgcache.bin -o Dir::Cache::srcpkgcache=srcpkgcache.bin \
    -o Dir::Etc::SourceList="$state/sources.list" -o Dir::Etc::SourceParts="$state/none" \
    -o Dir::Etc::Preferences="$state/none" -o Dir::Etc::PreferencesParts="$state/none" \
    -o APT::Architectures::="$architecture" -o APT::Architecture="$architecture" \
    -o APT::Sandbox::User="$user" "$@"
}

# debian_apt_state STATE ARCHITECTURE SUITE: an apt state in the folder STATE for Debian's
# ARCHITECTURE packages of SUITE and its security suite, from the archive this machine's apt
# sources name, with its lists brought up to date: failing when any cannot be.
debian_apt_state() {
  local archive security keyring
  keyring=$(debian_keyring)
  # shellcheck disable=SC2310 # debian_archive returns at its failure itself
  archive=$(debian_archive) || return 1
  # shellcheck disable=SC2310 # debian_archive returns at its failure itself
  security=$(debian_archive security) || return 1
  mkdir -p "$1/lists/partial" "$1/archives/partial" "$1/none"
  echo "$2" >"$1/architecture"
  echo "$3" >"$1/suite"
  printf 'deb [arch=%s signed-by=%s] %s %s main\n' "$2" "$keyring" "$archive" "$3" \
    "$2" "$keyring" "$security" "$3-security" >"$1/sources.list"
  debian_apt "$1" apt-get update -qq --error-on=any >/dev/null
}

# debian_newest STATE PACKAGE...: for each PACKAGE (an architecture after a colon is left out:
# the state has one) that the apt state STATE serves, a line "PACKAGE VERSION" with its newest
# version: apt's candidate, as nothing is installed in the state.
debian_newest() {
  local state=$1
  shift
  LC_ALL=C debian_apt "$state" apt-cache policy "${@%%:*}" 2>/dev/null | debian_candidates
}

# debian_candidates: from apt-cache policy's output (in the C locale) on stdin, "PACKAGE VERSION",
# a line for each package with a candidate: the one reading of apt's Candidate: lines.
debian_candidates() {
  awk '/^[^ ].*:$/ { package = substr($0, 1, length($0) - 1) }
       /^  Candidate: / && $2 != "(none)" { print package, $2 }'
}

# debian_libc_version STATE: the version of Debian's C library a release links, of the apt state
# STATE's architecture and release: the newest libc6-dev at which its source, glibc-source, is
# served too, as a security suite can run ahead of one architecture's build. This is the rule's
# one home: the build (debian_libc) and the watch (updates.sh) both ask it.
debian_libc_version() {
  local version best='' sources
  sources=$(LC_ALL=C debian_apt "$1" apt-cache madison glibc-source | awk '{ print $3 }')
  for version in $(LC_ALL=C debian_apt "$1" apt-cache madison libc6-dev | awk '{ print $3 }'); do
    grep -qxF -- "$version" <<<"$sources" || continue
    if [ -z "$best" ] || dpkg --compare-versions "$version" gt "$best"; then
      best=$version
    fi
  done
  [ -n "$best" ] || {
    echo "Debian $(<"$1/suite") serves no libc6-dev:$(<"$1/architecture") whose glibc-source is served too" >&2
    return 1
  }
  echo "$best"
}

# debian_download STATE DEBS PACKAGE[=VERSION]...: the packages downloaded into the folder DEBS
# through the apt state STATE; debian_extract ROOT DEB...: the .deb files unpacked into ROOT. The one
# way the build trees, the release and the watch fetch and unpack Debian's packages, each failure
# saying why and what to do.
debian_download() {
  local state=$1 debs=$2
  shift 2
  # shellcheck disable=SC2310 # debian_apt is one command
  (cd "$debs" && debian_apt "$state" apt-get download -qq "$@") || {
    echo "Debian's archive did not serve $* for $(<"$state/architecture") of $(<"$state/suite") (apt's message above says why: no network, no Debian archive in this machine's apt sources or RUBRICA_DEBIAN_ARCHIVE, or a version no longer served); once mended, run again" >&2
    return 1
  }
}
debian_extract() {
  local root=$1 deb
  shift
  for deb in "$@"; do
    LC_ALL=C dpkg-deb --extract "$deb" "$root" || {
      echo "dpkg-deb cannot unpack $deb, which is damaged or cut short: remove it, and run again" >&2
      return 1
    }
  done
}

# Debian's releases by code name, oldest first: the C library's rule looks at those from the
# release's own suite on, as far as the security archive serves them.
debian_codenames=(bullseye bookworm trixie forky duke)

# debian_security_releases DIR SUITE: the InRelease file of the security suite of SUITE and of
# each later Debian release that the security archive serves, each checked against Debian's
# archive keyring, into DIR as CODENAME-security_InRelease; fails when none could be had.
debian_security_releases() {
  local security suite later=false user keyring
  keyring=$(debian_keyring)
  # shellcheck disable=SC2310 # debian_archive returns at its failure itself
  security=$(debian_archive security) || return 1
  user=$(id -un)
  mkdir -p "$1"
  for suite in "${debian_codenames[@]}"; do
    [ "$suite" != "$2" ] || later=true
    $later || continue
    LC_ALL=C /usr/lib/apt/apt-helper -o Acquire::Retries=0 -o APT::Sandbox::User="$user" download-file \
      "$security/dists/$suite-security/InRelease" "$1/$suite-security_InRelease" >/dev/null 2>&1 || continue
    LC_ALL=C gpgv --keyring "$keyring" "$1/$suite-security_InRelease" >/dev/null 2>&1 || {
      echo "$security/dists/$suite-security/InRelease is not signed by a key of $keyring" >&2
      return 1
    }
  done
  [ -f "$1/$2-security_InRelease" ] || {
    echo "$security serves no $2-security, or cannot be reached" >&2
    return 1
  }
}

# debian_covering ARCHITECTURE DIR: the code name of the oldest Debian release whose security
# suite's Release file in DIR (as debian_security_releases writes them) lists ARCHITECTURE and is
# valid until a time to come: the oldest release that still patches that processor. A suite past
# its end lists processors still, with no Valid-Until.
debian_covering() {
  local suite file fields valid now
  now=$(date +%s)
  for suite in "${debian_codenames[@]}"; do
    file=$2/$suite-security_InRelease
    [ -f "$file" ] || continue
    fields=$(sed '/^-----BEGIN PGP SIGNATURE-----$/q' "$file")
    valid=$(sed -n 's/^Valid-Until: //p' <<<"$fields")
    [ -n "$valid" ] || continue
    valid=$(date -d "$valid" +%s)
    [ "$valid" -gt "$now" ] || continue
    grep -qE "^Architectures:( .*)? $1( .*)?\$" <<<"$fields" || continue
    echo "$suite"
    return 0
  done
  echo "no Debian security suite in $2 covers $1" >&2
  return 1
}

# debian_libc STATE ARCHITECTURE RELEASE_SUITE DEBS [--strict]: downloads into the folder DEBS
# Debian's C library for ARCHITECTURE (libc6-dev, with linux-libc-dev for its headers) by the
# rule: the newest (debian_libc_version) of the oldest Debian release, from RELEASE_SUITE on,
# whose security suite still covers ARCHITECTURE (debian_covering); and the Release file of the
# suite they came from, as InRelease, which names its Debian release. STATE is the apt state made
# for it, which finds the source too. Where the archive does not serve that release's, it fails
# with --strict, naming the package and the suite; otherwise it takes the newest of the releases
# before, down to RELEASE_SUITE, saying so, and writes in DEBS the suite the rule asks (wanted)
# and the fixes of its source's newest version that the one taken lacks (lacks).
debian_libc() {
  local state=$1 architecture=$2 release=$3 debs=$4 strict=${5:-} wanted suite version at
  # shellcheck disable=SC2310 # each returns at its failure itself
  debian_security_releases "$state.security" "$release" || return 1
  # shellcheck disable=SC2310
  wanted=$(debian_covering "$architecture" "$state.security") || return 1
  for at in "${!debian_codenames[@]}"; do
    [ "${debian_codenames[at]}" != "$wanted" ] || break
  done
  for ((; at >= 0; at--)); do
    suite=${debian_codenames[at]}
    rm -rf "$state" && mkdir -p "$debs" && rm -f "$debs"/*.deb
    # shellcheck disable=SC2310
    { debian_apt_state "$state" "$architecture" "$suite" && version=$(debian_libc_version "$state") &&
      debian_download "$state" "$debs" "libc6-dev=$version" linux-libc-dev; } 2>"$state.said" && break
    if [ -n "$strict" ] || [ "$suite" = "$release" ]; then
      cat "$state.said" >&2
      echo "the C library's rule asks for libc6-dev:$architecture of Debian $wanted, whose security suite still covers $architecture, and the archive serves none: a release needs it, so run it again once Debian's archive serves it" >&2
      return 1
    fi
  done
  cp "$state"/lists/*_dists_"$suite"_InRelease "$debs/InRelease"
  rm -f "$debs/wanted" "$debs/lacks"
  [ "$suite" != "$wanted" ] || return 0
  echo "$wanted" >"$debs/wanted"
  echo "the C library's rule asks for libc6-dev:$architecture of Debian $wanted, which this machine's archive does not serve: a fallback, linking $version of Debian $suite, the newest it can get" >&2
  debian_lacks "$state.newest" "$suite" "$version" >"$debs/lacks"
}

# debian_lacks STATE SUITE VERSION: the changelog items naming a CVE that the newest C library of
# Debian SUITE, for any processor (that of this machine's architecture), fixed after VERSION; STATE
# is the apt state made for it.
debian_lacks() {
  local newest machine
  machine=$(dpkg --print-architecture)
  debian_apt_state "$1" "$machine" "$2"
  newest=$(debian_libc_version "$1")
  mkdir -p "$1/debs"
  debian_download "$1" "$1/debs" "glibc-source=$newest"
  debian_extract "$1/x" "$1"/debs/glibc-source_*.deb
  zcat "$1/x/usr/share/doc/glibc-source/changelog.Debian.gz" |
    bash "$(dirname "${BASH_SOURCE[0]}")/../release/cve_items.sh" glibc "$3"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  shopt -s inherit_errexit
  c_collation
  "$@"
fi
