#!/usr/bin/env bash
# What .ci/run asks of the machine before any step runs, sourced by it: the Debian packages of
# every step to run, and the locales. The release's own packages go in its root, not here.
# With CI=true it makes them so, all at once, while nothing else runs (apt-get as root or through
# sudo, localedef); otherwise it names what is missing and stops.
# shellcheck disable=SC2154 # the data and functions of the files .ci/run sources

sudo=
user_id=$(id -u)
[ "$user_id" -eq 0 ] || sudo=sudo

# missing PACKAGE...: those not there, a line each. A package counts as there when dpkg has it or
# a command of its name is on PATH (Node.js brings its own npm, which Debian's npm package would
# conflict with).
missing() {
  local package
  for package in "$@"; do
    # shellcheck disable=SC2312 # dpkg-query fails, or grep finds nothing, when it is not there
    LC_ALL=C dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
      command -v "$package" >/dev/null || echo "$package"
  done
}

# prepare NAME...: every package of the NAMEs' rows, and the locales if a row names the locales
# package. A package of another architecture (NAME:ARCH) only where the machine has it: CI adds
# no architecture to a machine (the release's root adds its own).
prepare() {
  local listed wanted=() absent=() foreign=() locale available package architectures
  listed=$(rows_packages "$@") || return 1
  mapfile -t wanted <<<"$listed"
  architectures=$(dpkg --print-architecture && dpkg --print-foreign-architectures)
  for package in "${wanted[@]}"; do
    [[ $package != *:* ]] || grep -qxF "${package#*:}" <<<"$architectures" || foreign+=("$package")
  done
  [ ${#foreign[@]} -eq 0 ] ||
    fail "these steps need ${foreign[*]}, of an architecture this machine lacks, and CI adds none to a machine: \`bash release/make.sh\` runs them in the release's root, which adds it for itself (or, as root, dpkg --add-architecture ${foreign[0]#*:} && apt-get update, then run again)"
  listed=$(missing "${wanted[@]}")
  [ -z "$listed" ] || mapfile -t absent <<<"$listed"
  if [ "${CI:-}" = true ] && [ ${#absent[@]} -gt 0 ]; then
    $sudo apt-get update -qq
    # A package this machine's Debian does not serve (a compiler another release dropped) leaves
    # out the steps that need it, by name, before apt is asked to install it.
    local served unserved=() name steps=() needs debian
    # shellcheck disable=SC2312 # .ci/run, which sources this file, sets pipefail
    served=$(LC_ALL=C apt-cache policy "${absent[@]}" 2>/dev/null | debian_candidates)
    for package in "${absent[@]}"; do
      awk -v package="$package" '$1 == package { found = 1 } END { exit !found }' <<<"$served" ||
        unserved+=("$package")
    done
    if [ ${#unserved[@]} -gt 0 ]; then
      for name in "$@"; do
        needs=$(row "$name")
        for package in "${unserved[@]}"; do
          [[ " $needs " != *" $package "* ]] || { steps+=("$name") && break; }
        done
      done
      debian=$(debian_os_release VERSION_ID)
      fail "Debian ${debian:-here} serves no ${unserved[*]}, which the steps ${steps[*]:-named} need: leave them out here (--skip NAME), or run them on a Debian that serves it"
    fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "${absent[@]}"
    absent=()
  fi
  [ ${#absent[@]} -eq 0 ] ||
    fail "these steps need the Debian packages: ${absent[*]} (\`CI=true bash .ci/run $*\` installs them)"
  if printf '%s\n' "${wanted[@]}" | grep -qx locales; then
    # Read whole first: grep -q leaves early, and a long list would end locale -a by SIGPIPE.
    available=$(LC_ALL=C locale -a)
    for locale in "${locales[@]}"; do
      grep -qxF "${locale%.UTF-8}.utf8" <<<"$available" && continue
      if [ "${CI:-}" = true ]; then
        $sudo localedef -i "${locale%.UTF-8}" -f UTF-8 "$locale"
      else
        absent+=("$locale")
      fi
    done
    [ ${#absent[@]} -eq 0 ] ||
      fail "these steps need the locales: ${absent[*]} (\`CI=true bash .ci/run $*\` makes them, with localedef)"
  fi
}
