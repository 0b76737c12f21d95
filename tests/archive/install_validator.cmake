# Installs the bill's validator, the npm packages that tests/archive/cyclonedx's lock file pins, in DIR,
# once: the trees that share DIR (the package presets', build/cyclonedx) take turns under a lock,
# and a tree that finds them installed from the same lock file installs nothing. npm's logs go in
# DIR too, and its cache, unless npm_config_cache names one: the release fills one first, and
# installs from it offline (npm_config_offline).
# Usage: cmake -D DIR=... -D NPM=<npm> -P install_validator.cmake
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${DIR})
file(LOCK ${DIR}/.lock GUARD PROCESS TIMEOUT 900)
file(SHA256 ${CMAKE_CURRENT_LIST_DIR}/cyclonedx/package-lock.json wanted)
set(installed "")
if(EXISTS ${DIR}/installed)
  file(READ ${DIR}/installed installed)
endif()
if(installed STREQUAL wanted)
  message(STATUS "The bill's validator is installed in ${DIR}, from the same lock file")
  return()
endif()
file(REMOVE ${DIR}/installed)
foreach(file package.json package-lock.json)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/cyclonedx/${file} ${DIR}/${file} COPYONLY)
endforeach()
set(cache --cache ${DIR}/npm/cache)
set(needs "the npm registry must be reachable")
if(DEFINED ENV{npm_config_cache})
  set(cache "")
  set(needs "npm's cache, $ENV{npm_config_cache}, must hold every package or the registry be reachable")
  if("$ENV{npm_config_offline}" STREQUAL true)
    set(needs "npm's cache, $ENV{npm_config_cache}, must hold every package, as npm is offline")
  endif()
endif()
execute_process(COMMAND ${NPM} ci --ignore-scripts --omit=optional --no-audit --no-fund
                        --no-update-notifier --loglevel=error ${cache} --logs-dir ${DIR}/npm/logs
                WORKING_DIRECTORY ${DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "npm ci of the bill's validator failed in ${DIR} (${status}): ${needs}; "
                      "npm's log is in ${DIR}/npm/logs")
endif()
file(WRITE ${DIR}/installed "${wanted}")
