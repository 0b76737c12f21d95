#!/usr/bin/env bash
# The checks of the presets, sourced by .ci/run (check_presets on every run, whatever steps it is
# given, and check_preset_texts ci on a run of CI's other presets) and by release/make.sh
# (check_preset_texts release, in the release's root): each configure preset has a workflow preset
# (CI runs workflow presets only), or is named in .ci/packages.sh's not_in_ci with the reason;
# the compiler each workflow preset's
# displayName and description name is the one it sets; and the README's table of platforms lists
# the compilers and processors the presets build with. Each failure says the line to write. Needs
# no compiler installed: a compiler whose name has no version is Debian's package of it, whose
# version apt knows.
# shellcheck disable=SC2154 # the data and functions of the files .ci/run sources

# debian_majors PACKAGE...: "PACKAGE MAJOR" a line each, the major version of the Debian package
# apt would install (4:12.2.0-3: 12), asked of apt once.
debian_majors() {
  # shellcheck disable=SC2312 # .ci/run, which sources this file, sets pipefail
  LC_ALL=C apt-cache policy "$@" 2>/dev/null | debian_candidates |
    awk '{ sub(/^[0-9]+:/, "", $2); split($2, part, "."); print $1, part[1] }'
}

# compiler_of PRESET: "GCC N" or "Clang N", the compiler the preset sets, or nothing for none. A
# compiler without a version in its name is Debian's cross or MinGW-w64 one: the g++-* package
# of the preset's row, whose version the map majors holds.
compiler_of() {
  local compiler package
  compiler=$(preset_compiler "$1")
  case $compiler in
  '') ;;
  g++-[0-9]*) echo "GCC ${compiler#g++-}" ;;
  clang++-[0-9]*) echo "Clang ${compiler#clang++-}" ;;
  *g++*)
    package=$(compiler_package "$1")
    [ -n "${majors[$package]:-}" ] || {
      fail "apt knows no version of $package, $1's compiler (apt-get update, as root, brings its lists)"
      return 1
    }
    echo "GCC ${majors[$package]}"
    ;;
  *) fail "$1's compiler $compiler is none .ci/presets.sh knows the version of: add its form to compiler_of" ;;
  esac
}

# compiler_package PRESET: the one g++-* package of the preset's row that is not g++-N. Like
# compiler_of, it returns after its failure itself: it runs in a command substitution, which set -e
# does not stop.
compiler_package() {
  local package
  local words
  # shellcheck disable=SC2310,SC2312 # row returns at its failure itself; .ci/run sets pipefail
  package=$(row "$1" | tr ' ' '\n' | grep '^g++-' | grep -v '^g++-[0-9]*$')
  read -ra words <<<"$package"
  [ "${#words[@]}" -eq 1 ] || {
    fail "$1's compiler has no version in its name, and its row in .ci/packages.sh names not one g++-* package for it, but: ${package:-none}"
    return 1
  }
  echo "$package"
}

# joined WORD...: the words as a list in English: "a", "a and b", "a, b and c".
joined() {
  local all="$*"
  [ $# -le 1 ] || all="${*:1:$#-1}"
  all=${all// /, }
  [ $# -le 1 ] || all="$all and ${!#}"
  echo "$all"
}

# check_presets: what every run checks, whatever the machine: each configure preset has a workflow
# preset or a reason in not_in_ci.
check_presets() {
  local configure=() workflow=() name listed
  listed=$(presets configure)
  mapfile -t configure <<<"$listed"
  listed=$(presets workflow)
  mapfile -t workflow <<<"$listed"
  for name in "${configure[@]}"; do
    # A developer's own presets (CMakeUserPresets.json) are theirs, not CI's.
    grep -qF "\"name\": \"$name\"" CMakePresets.json || continue
    [[ " ${workflow[*]} " == *" $name "* || -n "${not_in_ci[$name]+x}" ]] ||
      fail "the configure preset $name has no workflow preset, and CI runs workflow presets only: add to CMakePresets.json its build and test presets and
    {\"name\": \"$name\", \"displayName\": \"WHAT IT BUILDS\", \"steps\": [{\"type\": \"configure\", \"name\": \"$name\"}, {\"type\": \"build\", \"name\": \"$name\"}, {\"type\": \"test\", \"name\": \"$name\"}]}
or name it in .ci/packages.sh's not_in_ci, with the reason CI does not run it"
  done
  # A libc++ preset's paths are of the libc++ it names; a linker a preset names, of its row.
  local values libcxx linker mention
  for name in "${workflow[@]}"; do
    values=$(cmake --preset "$name" -N 2>/dev/null)
    libcxx=$(sed -n 's/^  RUBRICA_LIBCXX="\(.*\)"$/\1/p' <<<"$values")
    mention=$(grep -oE 'llvm-[0-9]+/' <<<"$values" || true)
    for mention in $mention; do
      [ "$mention" = "llvm-$libcxx/" ] ||
        fail "$name's paths name $mention, and its RUBRICA_LIBCXX is ${libcxx:-none}: write llvm-$libcxx/ in them"
    done
    linker=$(sed -n 's/^  RUBRICA_LIBC_LINKER="ld\.\(lld-[0-9]*\)"$/\1/p' <<<"$values")
    [ -z "$linker" ] || [[ " ${packages[$name]} " == *" $linker "* ]] ||
      fail "$name links with ld.$linker, and its row in .ci/packages.sh lacks $linker: add it"
  done
}

# check_preset_texts KIND: the compilers each workflow preset's displayName and description name
# ("GCC N", "Clang N"), against the compiler it sets, and the README's table of platforms against
# the presets. KIND ci: the presets but the package presets, and the row of Linux x86-64: .ci/run
# checks them on any machine, as a versioned compiler's name is its version. KIND release: the
# package presets, and the rows of the cross compilers and Windows, whose versions are those of
# Debian's packages: release/make.sh checks them in the release's root, whose Debian is the
# release's.
check_preset_texts() {
  local kind=$1 workflow=() archives=() name compiler text mention default debian values
  local gcc=() clang=() libcxx=() cross=() listed=() windows=() mingw='' row line display description
  local wrong=() found expected
  found=$(presets workflow)
  mapfile -t workflow <<<"$found"
  found=$(presets package)
  mapfile -t archives <<<"$found"
  local -A majors=()
  local wanted=(g++) package major
  for name in "${workflow[@]}"; do
    compiler=$(preset_compiler "$name")
    [[ $compiler != *-g++* ]] || {
      # shellcheck disable=SC2310 # compiler_package returns at its failure itself
      package=$(compiler_package "$name") || return 1
      wanted+=("$package")
    }
  done
  found=$(debian_majors "${wanted[@]}")
  while read -r package major; do
    [ -z "$package" ] || majors[$package]=$major
  done <<<"$found"
  default=${majors[g++]:-}
  [ -n "$default" ] || fail "apt knows no version of g++ (apt-get update, as root, brings its lists)"
  debian=$(debian_os_release VERSION_ID)
  local texts mentions
  texts=$(cmake -P .ci/preset_texts.cmake)
  while IFS=$'\t' read -r name display description; do
    if [[ " ${archives[*]} " == *" $name "* ]]; then
      [ "$kind" = release ] || continue
    else
      [ "$kind" = ci ] || continue
    fi
    text="$display $description"
    # shellcheck disable=SC2310 # compiler_of returns at its failure itself
    compiler=$(compiler_of "$name") || return 1
    mentions=$(grep -oE "(GCC|Clang) [0-9]+" <<<"$text" || true)
    while read -r mention; do
      [ -z "$mention" ] || [ "$mention" = "$compiler" ] ||
        wrong+=("$name's displayName or description says $mention, and its compiler is ${compiler:-the default one}: write ${compiler:-no version}")
    done <<<"$mentions"
    values=$(cmake --preset "$name" -N 2>/dev/null)
    if grep -q '^  CMAKE_CROSSCOMPILING_EMULATOR="qemu-' <<<"$values"; then
      cross+=("$name")
      [ "${compiler#GCC }" = "$default" ] ||
        wrong+=("$name's compiler is $compiler, and the README's table of platforms says the cross compilers are GCC $default")
    elif grep -q '^  CMAKE_SYSTEM_NAME="Windows"' <<<"$values"; then
      windows+=("$(sed -n 's/^  CMAKE_SYSTEM_PROCESSOR="\(.*\)"$/\1/p' <<<"$values")")
      [ -z "$mingw" ] || [ "$mingw" = "${compiler#GCC }" ] ||
        wrong+=("$name's compiler is $compiler, and the other Windows presets' GCC $mingw: the README's table of platforms has one MinGW-w64 row")
      mingw=${compiler#GCC }
    elif grep -q '^  RUBRICA_LIBCXX=' <<<"$values"; then
      libcxx+=("${compiler#Clang }")
    elif [[ $compiler == GCC* ]]; then
      gcc+=("${compiler#GCC }")
    elif [[ $compiler == Clang* ]]; then
      clang+=("${compiler#Clang }")
    fi
  done <<<"$texts"
  # The README's table of platforms, from the presets; every line to write is named at once.
  if [ "$kind" = ci ]; then
    # Each list sorted, each version once, and joined as the README writes it.
    local versions lists=()
    for versions in "${gcc[*]}" "${clang[*]}" "${libcxx[*]}"; do
      # shellcheck disable=SC2086,SC2312 # a version a word; .ci/run sets pipefail
      versions=$(printf '%s\n' $versions | sort -un)
      # shellcheck disable=SC2086 # a version a word
      versions=$(joined $versions)
      lists+=("$versions")
    done
    row="| Linux x86-64 | GCC ${lists[0]} with libstdc++; Clang ${lists[1]} with libstdc++; Clang ${lists[2]} with libc++; "
    grep -qF -- "$row" README.md ||
      wrong+=("README.md's table of platforms must say, as the presets build (the rest of the line as it is):
$row...")
  else
    line=$(grep '^| Linux .* cross compilers' README.md) ||
      wrong+=("README.md's table of platforms has no row | Linux ... | Debian's GCC $default cross compilers, ... |")
    # shellcheck disable=SC2312 # .ci/run, which sources this file, sets pipefail
    found=$(cut -d '|' -f 2 <<<"$line" | sed 's/^ Linux //; s/ ([^)]*)//g; s/, /\n/g; s/ *$//' | sort)
    mapfile -t listed <<<"$found"
    # shellcheck disable=SC2312 # .ci/run, which sources this file, sets pipefail
    expected=$(printf '%s\n' "${cross[@]}" | sort)
    [ "$found" = "$expected" ] ||
      wrong+=("README.md's table of platforms lists the processors ${listed[*]}, and the cross presets are ${cross[*]}: write each in the row | Linux ... | Debian's GCC $default cross compilers, ... |")
    [[ $line == *"| Debian's GCC $default cross compilers, "* ]] ||
      wrong+=("README.md's row of the cross compilers must say | Debian's GCC $default cross compilers, ... |")
    if [ ${#windows[@]} -gt 0 ]; then
      line=$(grep "^| Windows .* | Debian's MinGW-w64 GCC $mingw, " README.md || true)
      # shellcheck disable=SC2312 # .ci/run, which sources this file, sets pipefail
      found=$(cut -d '|' -f 2 <<<"$line" | sed 's/^ Windows //; s/, /\n/g; s/ *$//' | sort)
      # shellcheck disable=SC2312 # .ci/run, which sources this file, sets pipefail
      expected=$(printf '%s\n' "${windows[@]}" | sort)
      printf -v listed '%s, ' "${windows[@]}"
      [ -n "$line" ] && [ "$found" = "$expected" ] ||
        wrong+=("README.md's table of platforms must have the row | Windows ${listed%, } | Debian's MinGW-w64 GCC $mingw, ... |, naming each Windows preset's processor")
    fi
  fi
  [ ${#wrong[@]} -eq 0 ] || fail "$(printf '%s\n' "the presets' texts against Debian $debian:" "${wrong[@]}")"
}
