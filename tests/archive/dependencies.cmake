# Checks that the archive's program is static: it needs no shared library but the system's own
# (on Windows, Windows' own DLLs; on Linux, none and no loader), as README.md's row for it says
# (Archive.ReadmeVersion checks the row).
# Usage: cmake -D TOOL=<readelf or objdump> -D FORMAT=<ELF or PE> -D PROGRAM=... -P dependencies.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)
if(FORMAT STREQUAL "PE")
  execute_process(COMMAND ${TOOL} --private-headers ${PROGRAM} OUTPUT_VARIABLE headers
                  RESULT_VARIABLE status)
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" dlls "${headers}")
  # Windows' own DLLs have no "lib" prefix; MinGW's runtime DLLs all have it.
  if(NOT status EQUAL 0 OR NOT "DLL Name: KERNEL32.dll" IN_LIST dlls OR dlls MATCHES "DLL Name: lib")
    message(FATAL_ERROR "${PROGRAM} needs: ${dlls}")
  endif()
else()
  execute_process(COMMAND ${TOOL} --dynamic --program-headers ${PROGRAM}
                  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT headers MATCHES "Program Headers:")
    message(FATAL_ERROR "${TOOL} cannot read ${PROGRAM}: ${status}")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed "${headers}")
  list(TRANSFORM needed REPLACE ".*\\[(.+)\\]" "\\1")
  if(needed OR headers MATCHES "program interpreter")
    message(FATAL_ERROR "${PROGRAM} is not static: it needs ${needed}")
  endif()
endif()
