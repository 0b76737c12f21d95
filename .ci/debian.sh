#!/usr/bin/env bash
# The debian-N steps of .ci/run, sourced by it: the README's lines in a fresh root of each Debian
# release .ci/packages.sh's debian_releases names.
# shellcheck disable=SC2154 # the data and functions of the files .ci/run sources

# in_root ROOT COMMAND: COMMAND run in the Debian root ROOT as its root (tools/debian.sh's
# in_debian_root), a build and its tests taking the step's jobs (step_debian's), as a user may ask
# with these variables.
in_root() {
  in_debian_root "$1" "" "$2" CMAKE_BUILD_PARALLEL_LEVEL="$jobs" CTEST_PARALLEL_LEVEL="$jobs"
}

# step_debian N JOBS: the README's lines as a user of Debian N types them; on the newest, then the
# maintainers' dev workflow. A fresh minimal root of that
# release (minbase, tools/debian.sh's debian_root) from the Debian archive this machine's apt
# sources name, with its updates and security suites, kept in build/debian-N for a developer's
# next run (a clean clone makes it anew); in it, as root, the README's package line without sudo, and man-db; then
# the versions of CMake, GCC and GoogleTest it has, which must be those of the release's row in
# the README's table of distributions; the README's commands as written, with the default
# generator, each install checked; then the tests with the release's compiler and
# -DCMAKE_CXX_FLAGS=-Werror (CMAKE_COMPILE_WARNING_AS_ERROR is CMake 3.24's, newer than some
# releases'). Fails, saying which, when the archive cannot be reached or no longer serves a
# suite. Needs root, for mmdebstrap and the root's mounts.
step_debian() {
  local suite=${debian_releases[$1]} jobs=$2 dir=build/debian-$1 root archive security command
  local install versions cmake gcc gtest row uid
  uid=$(id -u)
  [ "$uid" -eq 0 ] ||
    fail "debian-$1 makes a Debian root, which needs root (mmdebstrap, mounts): run \`sudo bash .ci/run debian-$1\`, or leave it out with --skip debian-$1"
  archive=$(debian_archive)
  security=$(debian_archive security)
  debian_serves "$archive" "$suite"
  debian_serves "$archive" "$suite-updates"
  debian_serves "$security" "$suite-security"
  root=$PWD/$dir/root
  if [ ! -e "$dir/made" ]; then
    rm -rf "$dir"
    echo "--- a minimal Debian $suite root (mmdebstrap --variant=minbase; log: $root.log)"
    debian_root "$root" "$suite" minbase
    # The user's yes to apt's question.
    echo 'APT::Get::Assume-Yes "true";' >"$root/etc/apt/apt.conf.d/90yes"
    touch "$dir/made"
  fi
  rm -rf "$root/root/rubrica" "$root/root/.local"
  mkdir -p "$root/root/rubrica"
  copy_tracked "$root/root/rubrica"
  install=$(sed -n 's/^    sudo \(apt-get install [^#]*[^ #]\) *# Debian.*/\1/p' README.md)
  [ -n "$install" ] || fail "README.md has no line that installs the Debian packages"
  echo "$install man-db"
  in_root "$root" "apt-get update -qq && DEBIAN_FRONTEND=noninteractive $install man-db >/dev/null"
  # shellcheck disable=SC2016 # expanded in the root
  versions=$(in_root "$root" 'echo "$(cmake --version | sed -n "s/^cmake version //p")" \
    "$(g++ -dumpfullversion)" "$(dpkg-query -W -f="\${Version}" libgtest-dev)"')
  read -r cmake gcc gtest <<<"$versions"
  echo "CMake $cmake, GCC $gcc, GoogleTest $gtest"
  cmake=$(major_minor "$cmake")
  gcc=$(major_minor "$gcc")
  gtest=$(major_minor "$gtest")
  row="| Debian $1 ($suite) | $cmake | GCC $gcc | $gtest |"
  grep -qxF -- "$row" README.md ||
    fail "README.md's table of distributions has not the versions of Debian $1: its row must read
$row"
  for command in "${readme_commands[@]}"; do
    echo "$command"
    in_root "$root" "cd /root/rubrica && $command"
    [[ $command != "cmake --install"* ]] ||
      in_root "$root" "$(declare -f fail rubrica_lines check_install); check_install /root"
  done
  command='cmake -S . -B build-werror -DBUILD_TESTING=ON -DCMAKE_CXX_FLAGS=-Werror &&
    cmake --build build-werror && cd build-werror && ctest --output-on-failure'
  echo "$command"
  in_root "$root" "cd /root/rubrica && $command"

  # On the newest Debian, the maintainers' everyday too, once the user's lines are proved: the dev
  # workflow in a git work tree of the sources (a clone of HEAD, the working tree's files over
  # it), with the dev row's packages and the tests' locales.
  local newest
  # shellcheck disable=SC2312 # .ci/run, which sources this file, sets pipefail
  newest=$(printf '%s\n' "${!debian_releases[@]}" | sort -n | tail -n 1)
  if [ "$1" != "$newest" ]; then
    done_with "$root"
    return 0
  fi
  echo "--- the maintainers' dev workflow on Debian $1"
  rm -rf "$root/root/maintainer"
  git clone -q "$PWD" "$root/root/maintainer"
  copy_tracked "$root/root/maintainer" --others
  in_root "$root" "DEBIAN_FRONTEND=noninteractive apt-get install -qq --no-install-recommends ${packages[dev]} >/dev/null &&
    for locale in ${locales[*]}; do localedef -i \${locale%.UTF-8} -f UTF-8 \$locale; done &&
    cd /root/maintainer && cmake --workflow --preset dev"
  done_with "$root"
}

# done_with ROOT: in CI, whose clone is not run again, the root goes once the step is done with
# it; its log stays. A developer's next run takes it again.
done_with() {
  [ "${CI:-}" != true ] || { debian_remove "$1" && rm -f "$(dirname "$1")/made"; }
}
