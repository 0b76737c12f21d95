# The GNU C Library of a static Linux build, included by release.cmake: Debian's own packages of
# it for that architecture (libc6-dev, with linux-libc-dev for its headers), of the Debian release
# tools/debian.sh's debian_libc chooses (the oldest, from the release's suite on, whose security
# suite still covers the processor), downloaded through an apt state of the build tree's own and
# unpacked in the build tree; the installed C library is never read, and the release carries that
# source. release/README.md says why. Only rubrica links it; the tests link the installed or
# cross compiler's, shared (under the emulator, if any).
set(RUBRICA_LIBC_ARCHITECTURE "" CACHE STRING
    "The Debian architecture whose C library a static Linux build links, downloaded (empty: the compiler's own)")
set(RUBRICA_LIBC_LINKER "" CACHE STRING
    "The linker that links rubrica against that C library (empty: the compiler's own)")
set(rubrica_libc_debs "")
set(rubrica_libc_suite "")
set(rubrica_sysroot "")
set(rubrica_linker "")
if(NOT RUBRICA_LIBC_ARCHITECTURE)
  return()
elseif(NOT RUBRICA_STATIC)
  message(FATAL_ERROR "RUBRICA_LIBC_ARCHITECTURE is for a static C library: RUBRICA_STATIC on")
endif()
set(rubrica_libc_debs ${PROJECT_BINARY_DIR}/libc/debs)
set(rubrica_sysroot ${PROJECT_BINARY_DIR}/libc/root)
# Downloaded once per build tree: a configure again keeps what was linked, and a tree given these
# packages and their InRelease file, as the release's fetch phase gives each, fetches nothing.
file(GLOB debs ${rubrica_libc_debs}/libc6-dev_*.deb)
if(NOT debs)
  file(MAKE_DIRECTORY ${rubrica_libc_debs})
  execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../tools/debian.sh debian_libc
                          ${PROJECT_BINARY_DIR}/libc/apt ${RUBRICA_LIBC_ARCHITECTURE}
                          ${RUBRICA_RELEASE_SUITE} ${rubrica_libc_debs}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS ${rubrica_libc_debs}/InRelease)
    file(REMOVE_RECURSE ${rubrica_libc_debs})
    message(FATAL_ERROR "Debian's C library for ${RUBRICA_LIBC_ARCHITECTURE} "
                        "could not be downloaded: apt's message above says why (no network, no "
                        "archive in this machine's apt sources, a suite no longer served, or no "
                        "version whose glibc-source is served). Mend that, then configure this tree "
                        "again from scratch: rm -r ${PROJECT_BINARY_DIR}")
  endif()
endif()
# The Debian release it came from, by its code name, as the InRelease file it came by names it.
file(STRINGS ${rubrica_libc_debs}/InRelease codename REGEX "^Codename: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Codename: " "" rubrica_libc_suite "${codename}")
if(NOT rubrica_libc_suite)
  message(FATAL_ERROR "${rubrica_libc_debs}/InRelease names no Codename: configure this tree again "
                      "from scratch: rm -r ${PROJECT_BINARY_DIR}")
endif()
message(STATUS "The C library of Debian ${rubrica_libc_suite} for ${RUBRICA_LIBC_ARCHITECTURE}")
set(unpacked "")
foreach(package libc6-dev linux-libc-dev)
  # linux-libc-dev is of architecture all from Debian 13 on.
  file(GLOB deb ${rubrica_libc_debs}/${package}_*.deb)
  if(NOT deb)
    message(FATAL_ERROR "${rubrica_libc_debs} holds no ${package}: its download was cut short; "
                        "configure this tree again from scratch: rm -r ${PROJECT_BINARY_DIR}")
  endif()
  list(APPEND unpacked ${deb})
endforeach()
execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../tools/debian.sh debian_extract ${rubrica_sysroot} ${unpacked}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the C library's packages could not be unpacked (see above): configure this tree "
                      "again from scratch: rm -r ${PROJECT_BINARY_DIR}")
endif()

# A linker of its own: a folder in which it is called ld, which the compiler looks in first (-B).
if(RUBRICA_LIBC_LINKER)
  find_program(rubrica_linker_path ${RUBRICA_LIBC_LINKER} NO_CACHE REQUIRED)
  get_filename_component(rubrica_linker ${rubrica_linker_path} REALPATH)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/libc/linker)
  file(CREATE_LINK ${rubrica_linker} ${PROJECT_BINARY_DIR}/libc/linker/ld SYMBOLIC)
  target_link_options(rubrica PRIVATE -B${PROJECT_BINARY_DIR}/libc/linker/)
endif()

# The compiler's own C++ and GCC headers, then the unpacked C library's: the installed C
# library's headers (/usr/include and its multiarch folder, or a cross compiler's
# /usr/TRIPLET/include) and /usr/local/include are left out.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-multiarch OUTPUT_VARIABLE multiarch
                OUTPUT_STRIP_TRAILING_WHITESPACE)
# In the C locale: GCC translates the lines read here.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${CMAKE_CXX_COMPILER} -x c++ -E -v - INPUT_FILE /dev/null
                OUTPUT_QUIET ERROR_VARIABLE verbose)
string(REGEX REPLACE ".*#include <...> search starts here:\n(.*)End of search list.*" "\\1"
       searched "${verbose}")
string(REGEX MATCHALL "[^ \n]+" searched "${searched}")
# Each -isystem joined to its folder, which CMake then cannot fold into one.
set(includes -nostdinc)
foreach(dir IN LISTS searched)
  get_filename_component(dir ${dir} REALPATH)
  if(NOT dir MATCHES "^/usr(/[^/]+)?/include(/${multiarch})?$")
    list(APPEND includes -isystem${dir})
  endif()
endforeach()
list(APPEND includes -isystem${rubrica_sysroot}/usr/include/${multiarch}
     -isystem${rubrica_sysroot}/usr/include)
target_compile_options(rubrica PRIVATE ${includes})
# -B: the C library's start files; -L: its libraries, before the compiler's own; the linker's
# sysroot, for the absolute paths in its linker scripts (amd64's libm.a names libm-2.36.a and
# libmvec.a so).
target_link_options(rubrica PRIVATE -B${rubrica_sysroot}/usr/lib/${multiarch}/
                    -L${rubrica_sysroot}/usr/lib/${multiarch} LINKER:--sysroot=${rubrica_sysroot})
