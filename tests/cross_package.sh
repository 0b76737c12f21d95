#!/usr/bin/env bash
# tools/rows.sh's cross_package on a table of compilers: a Linux cross compiler's Debian package,
# whatever its triplet's ABI suffix, which a step's row gets added (a miss leaves the compiler
# uninstalled, and CMake then takes the host's binutils); none for any other compiler.
# Usage: bash tests/cross_package.sh SOURCE_DIR
set -uo pipefail
# shellcheck source=tools/project.sh
. "$1/tools/project.sh"
failures=0
while read -r compiler expected; do
  got=$(cross_package "$compiler")
  [ "$got" = "${expected:-}" ] || {
    echo "FAIL: $compiler: $got, expected ${expected:-nothing}"
    failures=$((failures + 1))
  }
done <<'TABLE'
aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
arm-linux-gnueabihf-g++ g++-arm-linux-gnueabihf
mips64el-linux-gnuabi64-g++ g++-mips64el-linux-gnuabi64
x86_64-w64-mingw32-g++-posix
g++-12
clang++-19
TABLE
[ "$failures" -eq 0 ] && echo "every compiler's package as expected"
