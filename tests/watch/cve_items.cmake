# Runs the watch's changelog reading (release/cve_items.sh) on the changelog beside this file, with
# the bundled version SINCE, and compares what it prints with the file EXPECTED (none: nothing).
# Usage: cmake -D BASH=<bash> -D SCRIPT=<cve_items.sh> -D SINCE=... [-D EXPECTED=<file>] -P cve_items.cmake
cmake_minimum_required(VERSION 3.18...3.25)
execute_process(COMMAND ${BASH} ${SCRIPT} glibc ${SINCE} INPUT_FILE ${CMAKE_CURRENT_LIST_DIR}/changelog
                OUTPUT_VARIABLE printed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cve_items.sh exited ${status}")
endif()
set(expected "")
if(EXPECTED)
  file(READ ${EXPECTED} expected)
endif()
if(NOT printed STREQUAL expected)
  message(FATAL_ERROR "with glibc ${SINCE} bundled, the watch printed:\n${printed}\nand this was expected:\n${expected}")
endif()
