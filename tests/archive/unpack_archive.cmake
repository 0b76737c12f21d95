# Unpacks the release archive, as cpack left it, into DIR, emptied first, as a user would.
# Usage: cmake -D ARCHIVE=... -D DIR=... -P unpack_archive.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS ${ARCHIVE})
  message(FATAL_ERROR "${ARCHIVE} is not there: make it with cpack first (the workflow's package step)")
endif()
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ARCHIVE} WORKING_DIRECTORY ${DIR}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${ARCHIVE} does not unpack: ${status}")
endif()
