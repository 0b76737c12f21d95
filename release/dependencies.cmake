# Checks the shared libraries the archive's program needs: none but the system's own (Windows'
# DLLs, or, where it is linked so, the GNU C Library); that the README has a row for the archive,
# by its name, version included; and that the row says a static program needs nothing, and
# otherwise states the oldest GNU C Library the program runs on, as its symbol versions say.
# Usage: cmake -D TOOL=<readelf or objdump> -D FORMAT=<ELF or PE> -D SHARED_LIBC=<ON or OFF>
#              -D PROGRAM=... -D README=... -D ARCHIVE=<file name> -P dependencies.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)
file(STRINGS ${README} row REGEX "^\\| `${ARCHIVE}` \\|")
if(NOT row)
  message(FATAL_ERROR "${README} has no row for ${ARCHIVE}")
endif()
if(FORMAT STREQUAL "PE")
  execute_process(COMMAND ${TOOL} --private-headers ${PROGRAM} OUTPUT_VARIABLE headers
                  RESULT_VARIABLE status)
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" dlls "${headers}")
  # Windows' own DLLs have no "lib" prefix; MinGW's runtime DLLs all have it.
  if(NOT status EQUAL 0 OR NOT "DLL Name: KERNEL32.dll" IN_LIST dlls OR dlls MATCHES "DLL Name: lib")
    message(FATAL_ERROR "${PROGRAM} needs: ${dlls}")
  endif()
  set(static TRUE)
else()
  execute_process(COMMAND ${TOOL} --dynamic --program-headers --version-info ${PROGRAM}
                  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT headers MATCHES "Program Headers:")
    message(FATAL_ERROR "${TOOL} cannot read ${PROGRAM}: ${status}")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed "${headers}")
  list(TRANSFORM needed REPLACE ".*\\[(.+)\\]" "\\1")
  set(static FALSE)
  if(NOT SHARED_LIBC)
    if(needed OR headers MATCHES "program interpreter")
      message(FATAL_ERROR "${PROGRAM} is not static: it needs ${needed}")
    endif()
    set(static TRUE)
  endif()
endif()
if(static)
  if(NOT row MATCHES "\\| nothing: the program is static \\|$")
    message(FATAL_ERROR "${README} must say that ${ARCHIVE} needs nothing; its row is: ${row}")
  endif()
  return()
endif()

# The C library, its maths library, and its loader under whatever name the processor gives it.
list(REMOVE_ITEM needed libc.so.6 libm.so.6)
list(FILTER needed EXCLUDE REGEX "^ld[-.a-z0-9_]*\\.so\\.[0-9]+$")
if(needed)
  message(FATAL_ERROR "${PROGRAM} needs more than the GNU C Library: ${needed}")
endif()

string(REGEX MATCHALL "Name: GLIBC_[0-9.]+" versions "${headers}")
set(oldest 0)
foreach(version IN LISTS versions)
  string(REPLACE "Name: GLIBC_" "" version "${version}")
  if(version VERSION_GREATER oldest)
    set(oldest ${version})
  endif()
endforeach()
if(NOT row MATCHES "the GNU C Library ${oldest} or newer")
  message(FATAL_ERROR "${README} must say that ${ARCHIVE} needs the GNU C Library ${oldest} or newer; "
                      "its row is: ${row}")
endif()
