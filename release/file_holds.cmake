# Passes when a line of FILE matches REGEX.
# Usage: cmake -D FILE=... -D REGEX=... -P file_holds.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${FILE} lines REGEX "${REGEX}")
if(NOT lines)
  message(FATAL_ERROR "no line of ${FILE} matches: ${REGEX}")
endif()
