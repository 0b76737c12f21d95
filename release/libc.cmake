# The GNU C Library of a static cross build, included by release.cmake: Debian's own packages of
# it for that architecture (libc6-dev, with linux-libc-dev for its headers), downloaded at the
# newest version Debian serves and unpacked in the build tree, whose exact source is glibc-source
# of that version, which the release carries. The cross compiler's own C library (Debian's
# libc6-dev-ARCH-cross) was built from a glibc whose source is no longer served. Only rubrica
# links it; the tests link the cross compiler's, shared, and run under the emulator.
set(RUBRICA_LIBC_ARCHITECTURE "" CACHE STRING
    "The Debian architecture whose C library a static cross build links (empty: the compiler's)")
set(rubrica_libc_debs "")
set(rubrica_sysroot "")
if(NOT RUBRICA_LIBC_ARCHITECTURE)
  return()
elseif(NOT RUBRICA_STATIC OR RUBRICA_SHARED_LIBC)
  message(FATAL_ERROR "RUBRICA_LIBC_ARCHITECTURE is for a static C library: RUBRICA_STATIC on, "
                      "RUBRICA_SHARED_LIBC off")
endif()
set(architecture ${RUBRICA_LIBC_ARCHITECTURE})
set(rubrica_libc_debs ${PROJECT_BINARY_DIR}/libc/debs)
set(rubrica_sysroot ${PROJECT_BINARY_DIR}/libc/root)
file(MAKE_DIRECTORY ${rubrica_libc_debs})
foreach(package libc6-dev linux-libc-dev)
  # Downloaded once per build tree: a configure again keeps what was linked.
  file(GLOB deb ${rubrica_libc_debs}/${package}_*_${architecture}.deb)
  if(NOT deb)
    execute_process(COMMAND apt-get download -q ${package}:${architecture}
                    WORKING_DIRECTORY ${rubrica_libc_debs} RESULT_VARIABLE status
                    ERROR_VARIABLE error OUTPUT_QUIET)
    file(GLOB deb ${rubrica_libc_debs}/${package}_*_${architecture}.deb)
    if(NOT status EQUAL 0 OR NOT deb)
      message(FATAL_ERROR "apt-get download ${package}:${architecture} failed: ${error}(Debian's "
                          "packages for ${architecture} are listed after `dpkg --add-architecture "
                          "${architecture}` and `apt-get update`, as root)")
    endif()
  endif()
  execute_process(COMMAND dpkg-deb --extract ${deb} ${rubrica_sysroot} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot unpack ${deb}")
  endif()
endforeach()

# The compiler's own C++ and GCC headers, then the unpacked C library's: its own C library's
# headers (/usr/TRIPLET/include) and the build machine's (/usr/include) are left out.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-multiarch OUTPUT_VARIABLE multiarch
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -x c++ -E -v - INPUT_FILE /dev/null
                OUTPUT_QUIET ERROR_VARIABLE verbose)
string(REGEX REPLACE ".*#include <...> search starts here:\n(.*)End of search list.*" "\\1"
       searched "${verbose}")
string(REGEX MATCHALL "[^ \n]+" searched "${searched}")
# Each -isystem joined to its folder, which CMake then cannot fold into one.
set(includes -nostdinc)
foreach(dir IN LISTS searched)
  get_filename_component(dir ${dir} REALPATH)
  if(NOT dir MATCHES "^/usr(/[^/]+)?/include$")
    list(APPEND includes -isystem${dir})
  endif()
endforeach()
list(APPEND includes -isystem${rubrica_sysroot}/usr/include/${multiarch}
     -isystem${rubrica_sysroot}/usr/include)
target_compile_options(rubrica PRIVATE ${includes})
# -B: the C library's start files; -L: its libraries, before the compiler's own.
target_link_options(rubrica PRIVATE -B${rubrica_sysroot}/usr/lib/${multiarch}/
                    -L${rubrica_sysroot}/usr/lib/${multiarch})
