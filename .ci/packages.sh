#!/usr/bin/env bash
# The data of .ci/run: the Debian packages each step needs (a workflow preset's under its own
# name), the Debian releases the debian-N steps build on, and the locales the tests run under.
# Each row names all it uses: a fresh machine may have no recommended packages.
# shellcheck disable=SC2034 # read by .ci/run, which sources this file
gcc="cmake make g++-12 libgtest-dev locales mandoc groff-base bsdextrautils"
libcxx="cmake make googletest locales"
# A Linux cross preset's compiler, g++-TRIPLET, is added to its row from its compiler's name.
# jq: the README's lines that split a bill of two Debian releases, which the archive's tests run.
cross="cmake make googletest qemu-user-static locales debian-archive-keyring npm jq"
declare -A packages=(
  [.ci/run]="cmake git"
  [format]="clang-format-14 clang-format-19"
  [shellcheck]="shellcheck"
  [readme]="$gcc g++ ninja-build man-db"
  [cmake-4]="$gcc g++ npm man-db ninja-build"
  [userland]="busybox cmake make g++ libgtest-dev locales util-linux"
  # The host's needs alone: the release builds in a Debian root of its own (release_root), which
  # an ordinary user makes in a user namespace (uidmap), and roots of other architectures beside
  # it (arch-test, which mmdebstrap asks for), run under qemu-user-static's handlers (in the
  # namespace that makes them: tools/debian.sh's debian_binfmt); passwd's useradd makes that user
  # in CI.
  [release]="git cmake mmdebstrap arch-test debian-archive-keyring util-linux mount uidmap passwd gnupg qemu-user-static"
  [gcc-12]="$gcc"
  [gcc-11]="$gcc g++-11"
  [clang-13]="$gcc clang-13"
  [clang-19]="$gcc clang-19"
  [clang-14-libcxx]="$libcxx clang-14 libc++-14-dev libc++abi-14-dev"
  [clang-tidy-14]="$libcxx clang-14 libc++-14-dev libc++abi-14-dev clang-tidy-14"
  # libc++ 19 is downloaded and unpacked in the build tree (cmake/unpacked_libcxx.cmake).
  [clang-19-libcxx]="$libcxx clang-19 debian-archive-keyring"
  [clang-tidy-19]="$libcxx clang-19 debian-archive-keyring clang-tidy-19"
  [sanitizers]="$gcc"
  [static]="$gcc debian-archive-keyring npm"
  [multi-config]="$gcc ninja-build"
  [no-shell]="$gcc"
  [memcheck]="$gcc valgrind"
  [cppcheck]="$gcc cppcheck"
  [posix-shells]="$gcc dash bash busybox mksh yash posh zsh ksh93u+m"
  [dev]="$gcc g++ git gnupg"
  [aarch64]="$cross"
  [s390x]="$cross"
  [i686]="$cross"
  [armv7]="$cross"
  [armv6]="$cross"
  [ppc64le]="$cross"
  [riscv64]="$cross lld-19"
  [windows]="$cross g++-mingw-w64-x86-64-posix wine wine64 zip"
  # 32-bit Wine is an i386 package, whose architecture the release's root adds for itself.
  [windows-i686]="$cross g++-mingw-w64-i686-posix wine wine32:i386 zip"
)
# What release/make.sh installs in the release's root besides the package presets' rows; mount, as
# in every root the project enters (tools/debian.sh's in_debian_root unmounts the host's view).
# build-essential, dpkg-dev, debhelper and lintian build and check the Debian packages
# (release/deb.sh; dpkg-checkbuilddeps asks for build-essential); the MIPS compilers are the
# packages' alone, the others the cross presets'.
# arch-test and qemu-user-static run the other processors' roots entered from the root. gnupg
# makes the key of the watch's test of a key about to expire; apt-utils' apt-ftparchive makes the
# apt repository (release/repository.sh).
release_root="mount g++ build-essential git gnupg apt-utils libdpkg-perl reprotest diffoscope-minimal faketime disorderfs locales-all zip wine wine64 man-db groff-base dpkg-dev debhelper lintian arch-test qemu-user-static g++-mips64el-linux-gnuabi64 g++-mipsel-linux-gnu"
# The architectures of the Debian packages, every one Debian 12 releases on, built from debian/
# (release/deb.sh): natively for the release root's, cross for the others. A cross build reads
# the runtimes' packages of its processor unpacked, not installed beside the root's (deb.sh).
deb_architectures=(amd64 arm64 armel armhf i386 mips64el mipsel ppc64el s390x)
# The processor each package's program is for, by the name the archives give theirs, whose
# header tests/archive/processor.cmake knows: armel's is armv6's, the same oldest core.
declare -A deb_processors=([amd64]=x86_64 [arm64]=aarch64 [armel]=armv6 [armhf]=armv7 [i386]=i686
  [mips64el]=mips64el [mipsel]=mipsel [ppc64el]=ppc64le [s390x]=s390x)
# The fresh minimal roots, SUITE-ARCHITECTURE, where each Debian package is installed and each
# archive's README lines are followed: Debian 12's of every package's processor, and Debian 13's
# for amd64, arm64 and riscv64 (whose archive Debian 12 has no root for). Those of another
# processor than the machine's run under qemu.
deb_roots=(bookworm-amd64 bookworm-arm64 bookworm-armel bookworm-armhf bookworm-i386 bookworm-mips64el
  bookworm-mipsel bookworm-ppc64el bookworm-s390x trixie-amd64 trixie-arm64 trixie-riscv64)
# qemu's model of the oldest core each processor's Debian supports, where qemu's own default is
# newer: the package's program and the archive's lines run on it too (ARMv5TE, for armel).
declare -A oldest_cpu=([armel]=arm926)
# What those roots hold besides a minimal Debian: mount, as in every root the project enters;
# man-db, whose man -w finds the package's page; sqv, which the README's line for Debian 13
# checks the release's signature with (gpgv, the Debian 12 line's, comes with apt); and busybox,
# whose httpd serves the apt repository on loopback, and whose ip brings loopback up.
deb_root="mount man-db sqv busybox"
# The roots of deb_roots that add the release's apt repository as the README says, install from
# it, and upgrade from a lower version's; the native ones also refuse a repository tampered with.
apt_roots=(bookworm-amd64 trixie-amd64 bookworm-arm64)
# The configure presets CI does not run on their own, each with the reason. A configure
# preset without a workflow preset fails every run unless it is named here.
declare -A not_in_ci=()
# The Debian release each debian-N step builds on, by its version; each has a row, the same.
declare -A debian_releases=([11]=bullseye [12]=bookworm [13]=trixie)
for version in "${!debian_releases[@]}"; do
  packages[debian-$version]="mmdebstrap debian-archive-keyring wget util-linux"
done
# The locales the end-to-end tests run rubrica under, and the maintainers' tests the scripts
# (tr_TR.UTF-8, tests/scripts.cmake), made for every row that names the locales package.
locales=(tr_TR.UTF-8 it_IT.UTF-8 sv_SE.UTF-8)
