# Checks an unpacked archive's bill of materials against what it describes: its subject's
# SHA-256 is that of the program as unpacked, and each binary package it names (as the watch reads
# them, tools/bill_packages.cmake) is one the archive's buildinfo fields (build-packages.txt) name, at
# the same version, under a source component of the version dpkg gives its source
# (${source:Version}: gcc-12-cross 15, not its binaries' 12.2.0-14cross1), which the watch
# compares changelogs with: of the installed package, or of the .deb in DEBS that was linked.
# PLANTED=ON gives every source component the version 0 first, which must fail.
# Usage: cmake -D BILL=... -D PROGRAM=... -D PACKAGES=<build-packages.txt> [-D DEBS=<dir>]
#              [-D PLANTED=ON] -P bill_matches.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)
file(READ ${BILL} bill)
file(SHA256 ${PROGRAM} hash)
string(JSON billed GET "${bill}" metadata component hashes 0 content)
if(NOT billed STREQUAL hash)
  message(FATAL_ERROR "the bill gives the program's SHA-256 as ${billed}, and ${PROGRAM}'s is ${hash}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -D BILLS=${BILL} -P ${CMAKE_CURRENT_LIST_DIR}/../../tools/bill_packages.cmake
                OUTPUT_VARIABLE lines RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the bill's packages cannot be read")
endif()
file(STRINGS ${PACKAGES} fields)
string(REGEX MATCHALL "[^\n]+" lines "${lines}")
set(wrong "")
set(wrong_sources "")
foreach(line IN LISTS lines)
  # archive, package, architecture, version, ...
  string(REPLACE "\t" ";" line "${line}")
  list(GET line 1 name)
  list(GET line 2 architecture)
  list(GET line 3 version)
  list(GET line 5 source)
  list(GET line 6 source_version)
  if(PLANTED)
    set(source_version 0)
  endif()
  set(deb "")
  if(DEBS)
    file(GLOB deb ${DEBS}/${name}_*.deb)
  endif()
  if(deb)
    execute_process(COMMAND dpkg-deb --show "--showformat=\${source:Version}" ${deb} OUTPUT_VARIABLE dpkg_says)
  else()
    execute_process(COMMAND dpkg-query --show "--showformat=\${source:Version}\n" ${name}
                    OUTPUT_VARIABLE dpkg_says)
    string(REGEX REPLACE "\n.*" "" dpkg_says "${dpkg_says}")
  endif()
  if(NOT dpkg_says STREQUAL source_version)
    string(APPEND wrong_sources "\n  ${name}'s source ${source} is ${source_version} in the bill, and ${dpkg_says} by dpkg")
  endif()
  # An installed package's line has no architecture; a downloaded one's has.
  string(REGEX REPLACE "([][+.*^$()|?\\\\])" "\\\\\\1" name_regex "${name}")
  string(REGEX REPLACE "([][+.*^$()|?\\\\])" "\\\\\\1" version_regex "${version}")
  if(NOT fields MATCHES "(^|;) ${name_regex}(:${architecture})? \\(= ${version_regex}\\),?(;|$)")
    string(APPEND wrong "\n  ${name}:${architecture} ${version}")
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "the bill names packages that ${PACKAGES}, the buildinfo's fields, does not:${wrong}")
endif()
if(wrong_sources)
  message(FATAL_ERROR "the bill's source versions are not dpkg's:${wrong_sources}")
endif()
