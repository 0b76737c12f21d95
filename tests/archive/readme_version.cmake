# Checks README.md against project()'s version, the one place it is written: every line that
# names a file of a rubrica release names this version, and every line that names one is there,
# this archive's row among them (saying it needs nothing). A failure names each line to write.
# Alone, it reads the version from project() itself, and checks the project's README.md with the
# x86-64 archive's row: the release checklist's first step, which needs no build.
# Usage: cmake [-D README=... -D VERSION=... -D ARCHIVE=<file name>] -P readme_version.cmake
cmake_minimum_required(VERSION 3.25)
set(sources ${CMAKE_CURRENT_LIST_DIR}/../..)
if(NOT VERSION)
  include(${sources}/tools/project_version.cmake)
  set(VERSION ${rubrica_project_version})
endif()
if(NOT README)
  set(README ${sources}/README.md)
endif()
if(NOT ARCHIVE)
  set(ARCHIVE rubrica-${VERSION}-Linux-x86_64.tar.gz)
endif()
set(release rubrica-${VERSION})
# The start of each line the README must hold, in any order.
set(starts
    "| `${ARCHIVE}` | "
    "| `${release}.tar.gz` | the sources | "
    "| `${release}.buildinfo` | "
    "| `${release}-SYSTEM-PROCESSOR.cdx.json` | "
    "archive=${release}-Linux-x86_64"
    "set archive=${release}-Windows-x86_64"
    "sudo apt install ./rubrica_${VERSION}-1_$(dpkg --print-architecture).deb")
# A Debian package is named rubrica_VERSION-REVISION_ARCH.deb.
file(STRINGS ${README} named REGEX "rubrica[-_][0-9]")
set(wrong "")
set(dynamic "")
foreach(line IN LISTS named)
  string(REGEX MATCHALL "rubrica[-_][0-9]+\\.[0-9]+\\.[0-9]+" names "${line}")
  list(REMOVE_ITEM names ${release} rubrica_${VERSION})
  if(names)
    string(APPEND wrong "\n  ${line}")
  elseif(line MATCHES "^\\| `${ARCHIVE}` \\|" AND NOT line MATCHES "\\| nothing: the program is static \\|$")
    set(dynamic "\nThis archive's row must end \"| nothing: the program is static |\":\n  ${line}")
  endif()
endforeach()
if(wrong)
  set(wrong "\nThese lines name another version: write ${release} in them.${wrong}")
endif()
set(missing "")
foreach(start IN LISTS starts)
  set(found "")
  foreach(line IN LISTS named)
    string(FIND "${line}" "${start}" at)
    if(at EQUAL 0)
      set(found "${line}")
    endif()
  endforeach()
  if(NOT found)
    string(APPEND missing "\n  ${start}...")
  endif()
endforeach()
if(missing)
  set(missing "\nIt lacks the lines that begin so (a row of the table of release files, a line of the sh or bat fence):${missing}")
endif()
if(wrong OR missing OR dynamic)
  message(FATAL_ERROR "README.md's release files are not those of ${VERSION}, project()'s version."
                      "${wrong}${missing}${dynamic}")
endif()
