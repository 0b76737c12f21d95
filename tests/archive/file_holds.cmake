# Passes when a line of FILE matches REGEX; otherwise says so, and what to add where (HINT).
# Usage: cmake -D FILE=... -D REGEX=... -D HINT=... -P file_holds.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${FILE} lines REGEX "${REGEX}")
if(NOT lines)
  message(FATAL_ERROR "no line of ${FILE} matches: ${REGEX}\n${HINT}")
endif()
