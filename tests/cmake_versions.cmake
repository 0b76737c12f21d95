# Checks that the project's own CMake scripts, run as cmake -P by the release, its archive's tests
# and the watch (release/, tools/, tests/archive/, .ci/), all ask for the same CMake version: a
# fact with no home of its own, so its copies must agree. A failure names the scripts to change.
# Usage: cmake -D SOURCES=<the project's root> -P cmake_versions.cmake
cmake_minimum_required(VERSION 3.18...3.25)
file(GLOB scripts ${SOURCES}/release/*.cmake ${SOURCES}/tools/*.cmake ${SOURCES}/tests/archive/*.cmake
     ${SOURCES}/.ci/*.cmake)
set(versions "")
foreach(script IN LISTS scripts)
  file(STRINGS ${script} line REGEX "^cmake_minimum_required\\(VERSION [0-9.]+\\)$")
  if(line)
    string(REGEX REPLACE ".*VERSION ([0-9.]+)\\)$" "\\1" version "${line}")
    list(APPEND versions ${version})
    list(APPEND scripts_${version} ${script})
  endif()
endforeach()
list(REMOVE_DUPLICATES versions)
list(LENGTH versions count)
if(count EQUAL 0)
  message(FATAL_ERROR "no script under ${SOURCES} asks for a CMake version: this check reads none")
elseif(count GREATER 1)
  set(each "")
  foreach(version IN LISTS versions)
    string(REPLACE ";" "\n    " named "${scripts_${version}}")
    string(APPEND each "\n  ${version}:\n    ${named}")
  endforeach()
  message(FATAL_ERROR "the project's CMake scripts ask for different CMake versions; write one "
                      "cmake_minimum_required(VERSION X) in all of them:${each}")
endif()
message(STATUS "every script asks for CMake ${versions}")
