#!/usr/bin/env bash
# The steps of .ci/run that are not presets, sourced by it: each step_NAME JOBS runs step NAME
# with JOBS jobs for its tools, in the run's clean clone; it fails with a message that says why.
# shellcheck disable=SC2154 # the data and functions of the files .ci/run sources

# Every clang-format of the step's row.
step_format() {
  local tool
  for tool in ${packages[format]}; do
    "$tool" --version
    "$tool" --dry-run -Werror src/*.h src/*.cpp tests/*.cpp
  done
}

# Every tracked shell script, known by its first line.
step_shellcheck() {
  local listed scripts
  # shellcheck disable=SC2016,SC2312 # awk's own $0; .ci/run, which sources this file, sets pipefail
  listed=$(git ls-files -z | xargs -0 awk 'FNR == 1 {
    if ($0 ~ /^#!\/(usr\/)?bin\/(env )?(ba)?sh$/) print FILENAME
    nextfile
  }')
  mapfile -t scripts <<<"$listed"
  echo "${scripts[*]}"
  shellcheck -x "${scripts[@]}"
}

# check_install HOME: the program installed under HOME/.local prints the three lines, and man
# finds its page once its bin is on PATH. Self-contained, as it also runs in a Debian root.
check_install() {
  local page
  "$1/.local/bin/rubrica" >"$1/printed"
  # shellcheck disable=SC2312 # .ci/run, which sources this file, sets pipefail
  rubrica_lines | cmp -s - "$1/printed" || {
    od -c "$1/printed" >&2
    fail "the installed rubrica printed the above, not its three lines"
  }
  page=$(PATH=$1/.local/bin:$PATH man -w rubrica)
  [ "$page" = "$1/.local/share/man/man1/rubrica.1" ] || fail "man does not find the installed page"
}

# The README's commands as written, in a copy of the sources with HOME there too, under the
# default generator and a multi-config one; each install's program and page; the build's README
# after an edit of README.md; and no CMake warning, uninitialized variables included, from a plain
# or a test configure.
step_readme() {
  local dir generator command line
  for generator in '' 'Ninja Multi-Config'; do
    dir=$(copy_sources)
    echo "--- generator: ${generator:-default}"
    for command in "${readme_commands[@]}"; do
      echo "$command"
      (
        cd "$dir" && export HOME=$dir/home
        [ -z "$generator" ] || export CMAKE_GENERATOR=$generator
        bash -c "$command"
      )
      [[ $command != "cmake --install"* ]] || check_install "$dir/home"
    done
    # What the build installs of README.md follows an edit of it, with no configure by hand.
    echo 'A line added.' >>"$dir/README.md"
    cmake --build "$dir/build" --config Release
    line=$(tail -n 1 "$dir/build/README.md")
    [ "$line" = 'A line added.' ] ||
      fail "build/README.md did not follow an edit of README.md"
  done
  cmake -S "$dir" -B "$dir/plain" --warn-uninitialized -Werror=dev >/dev/null
  cmake -S "$dir" -B "$dir/tests" -DBUILD_TESTING=ON --warn-uninitialized -Werror=dev >/dev/null
}

# The README's run and test lines as a user types them where the userland is not GNU's, in a copy
# of the sources: with busybox's applets first on PATH, and the tools a user brings (CMake, the
# compiler and binutils, make, and the two the end-to-end cases need that busybox lacks: glibc's
# locale and util-linux's prlimit), but no GNU coreutils, sed, grep, awk or findutils, and no
# bash. Every test the line registers must run: none may be skipped.
step_userland() {
  local dir bin tool tools=(cmake ctest cpack make c++ g++ cc gcc cpp locale prlimit) command path
  dir=$(copy_sources)
  bin=$TMPDIR/userland
  mkdir -p "$bin" "$dir/home"
  busybox --install -s "$bin"
  # shellcheck disable=SC2312 # .ci/run, which sources this file, sets pipefail
  path=$(dpkg -L binutils | sed -n 's|^/usr/bin/||p')
  mapfile -t -O ${#tools[@]} tools <<<"$path"
  for tool in "${tools[@]}"; do
    path=$(command -v "$tool")
    ln -sf "$path" "$bin/$tool"
  done
  (cd "$bin" && echo "PATH holds:" *)
  for command in "${readme_commands[@]:0:2}"; do
    echo "$command"
    # shellcheck disable=SC2312 # .ci/run, which sources this file, sets pipefail
    env -i PATH="$bin" HOME="$dir/home" TMPDIR="$TMPDIR" CI="${CI:-}" \
      CMAKE_BUILD_PARALLEL_LEVEL="$1" CTEST_PARALLEL_LEVEL="$1" \
      "$bin/sh" -c "cd '$dir' && $command" | tee "$TMPDIR/userland.log"
  done
  grep -qx "RUBRICA_SH:FILEPATH=$bin/sh" "$dir/build/CMakeCache.txt" || {
    grep '^RUBRICA_SH' "$dir/build/CMakeCache.txt" >&2
    fail "the end-to-end tests did not take busybox's sh, but the above"
  }
  grep -q '^100% tests passed, 0 tests failed out of [1-9]' "$TMPDIR/userland.log" ||
    fail "the README's test line did not pass every test"
  ! grep -q 'tests did not run' "$TMPDIR/userland.log" ||
    fail "the README's test line skipped tests on this userland, and each must run: see above"
}

# The newest CMake, from the npm package whose version and checksum .ci/cmake-4 pins, installed
# outside the sources (CMake warns of uninitialized variables in any file under them), with npm's
# cache and logs there too: the README's commands, and the gcc-12 preset in a copy of the
# sources.
step_cmake_4() {
  cp -r .ci/cmake-4 "$TMPDIR"
  (cd "$TMPDIR/cmake-4" && npm ci --ignore-scripts --no-audit --no-fund --no-update-notifier \
    --loglevel=error --cache "$TMPDIR/npm-cache" --logs-dir "$TMPDIR/npm-logs")
  (
    PATH=$TMPDIR/cmake-4/node_modules/.bin:$PATH
    cmake --version
    step_readme
    dir=$(copy_sources)
    cd "$dir" && cmake --workflow --preset gcc-12
  )
}

# The release, made and proved by its own script with the step's jobs, from a host of another
# Debian release than the release's: a minimal root of the newest Debian in
# debian_releases that is not the release's suite, holding only what release/README.md says a
# host needs (.ci/packages.sh's release row). There an ordinary user, made with useradd (which
# gives it a subordinate range), runs make.sh in a clone it owns, with no sudo: make.sh makes
# the release's own root and builds and proves everything in it, under that user's id map. So
# every run shows that the release takes nothing of its host, and that nothing it downloads runs
# as the host's root. The root's /dev is its own, whose fuse node is open to that user
# (in_debian_root). The release's files are copied back to build/release.
step_release() {
  local version versions suite host='' root=$PWD/build/release-host/root uid here status=0
  suite=$(release_suite)
  versions=$(printf '%s\n' "${!debian_releases[@]}" | sort -n)
  for version in $versions; do
    [ "${debian_releases[$version]}" = "$suite" ] || host=${debian_releases[$version]}
  done
  [ -n "$host" ] || fail "debian_releases names no Debian release but the release's own, $suite, to make the release from"
  uid=$(id -u)
  [ "$uid" -eq 0 ] ||
    fail "the release step makes a Debian host root with a user of its own, which needs root: run \`sudo bash .ci/run release\`, or leave it out with --skip release (bash release/make.sh makes the release as any user)"
  # The release runs other processors' roots under qemu in namespaces of its own: the machine's
  # binfmt handlers and dpkg's architectures are the same after it.
  local untouched after
  untouched=$(ls /proc/sys/fs/binfmt_misc 2>/dev/null || true; dpkg --print-foreign-architectures)
  echo "--- the host: a minimal Debian $host root (log: $root.log)"
  local start=$SECONDS
  # shellcheck disable=SC2086 # the row is a list of packages
  debian_root "$root" "$host" apt ${packages[release]}
  echo "--- the host's root took $((SECONDS - start)) s"
  here=$(printf %q "$PWD")
  in_debian_root "$root" "$PWD" "useradd --create-home releaser && as_releaser() {
      setpriv --reuid=releaser --regid=releaser --init-groups env HOME=/home/releaser \"\$@\"; } &&
    echo \"--- make.sh as releaser, uid \$(id -u releaser), subordinate ids \$(grep ^releaser: /etc/subuid)\" &&
    git clone -q $here /home/releaser/rubrica && chown -R releaser: /home/releaser/rubrica &&
    cd /home/releaser/rubrica &&
    status=0 && as_releaser bash release/make.sh ${keep_going[*]} -j $1 || status=\$?
    cd $here && rm -rf build/release && cp -r /home/releaser/rubrica/build/release build/ || true
    exit \$status" CI="${CI:-}" || status=$?
  # The host's root goes, the release's own inside it, once the release is copied out; its log stays.
  debian_remove "$root"
  after=$(ls /proc/sys/fs/binfmt_misc 2>/dev/null || true; dpkg --print-foreign-architectures)
  [ "$after" = "$untouched" ] ||
    fail "the release changed this machine's binfmt handlers or dpkg's architectures"
  return "$status"
}
