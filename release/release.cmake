# What only a release build adds (RUBRICA_RELEASE), included by cmake/package.cmake: the
# changelog's entry checked, the C library downloaded (libc.cmake), the notices of what rubrica
# bundles and the draft of its bill of materials (notices.cmake), installed in the archive, and
# what cmake/repack.cmake needs to complete the bill.

# The changelog's first entry is this version's, or the changes gathered since: a version in
# project() that the changelog does not name is one bumped without saying what changed. A
# release of a tag needs the dated entry, which release/make.sh checks before it builds.
set(newest "${rubrica_changelog_first}")
if(NOT newest STREQUAL "## Unreleased" AND NOT (newest MATCHES "${rubrica_dated_heading}" AND CMAKE_MATCH_1
                                                STREQUAL PROJECT_VERSION))
  message(FATAL_ERROR "CHANGELOG.md's first entry is \"${newest}\": a build of "
                      "${PROJECT_VERSION} needs \"## ${PROJECT_VERSION} - YYYY-MM-DD\" or "
                      "\"## Unreleased\" first")
endif()

# A release archive is built in a Debian root of the release's suite, which release/make.sh makes:
# elsewhere its compilers, runtimes and tools are not the release's, and a link would fail late or
# bundle what the release does not.
set(RUBRICA_RELEASE_SUITE "" CACHE STRING "The Debian release a release archive is built in, by its code name")
execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../tools/debian.sh debian_os_release VERSION_CODENAME
                OUTPUT_VARIABLE host OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT RUBRICA_RELEASE_SUITE OR NOT host STREQUAL RUBRICA_RELEASE_SUITE)
  message(FATAL_ERROR "This release archive is built in Debian ${RUBRICA_RELEASE_SUITE}, and this host is "
                      "${host}: bash release/make.sh makes it, in a root of that release of its own")
endif()

# What the program bundles of others', from the linker's map and Debian's packages.
find_program(RUBRICA_DPKG_QUERY dpkg-query)
if(NOT RUBRICA_DPKG_QUERY)
  message(FATAL_ERROR "RUBRICA_RELEASE needs dpkg-query: the notices come from Debian's packages")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/libc.cmake)
target_link_options(rubrica PRIVATE LINKER:-Map=${PROJECT_BINARY_DIR}/rubrica.map)
if(NOT rubrica_linker)
  set(rubrica_linker ${CMAKE_LINKER})
endif()
add_custom_command(TARGET rubrica POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -D MAP=${PROJECT_BINARY_DIR}/rubrica.map
                           -D COMPILER=${CMAKE_CXX_COMPILER} -D LINKER=${rubrica_linker}
                           -D STRIP=${CMAKE_STRIP}
                           -D NOTICES=${PROJECT_BINARY_DIR}/notices
                           -D PACKAGES=${PROJECT_BINARY_DIR}/build-packages.txt
                           -D STATIC_LIBC=${PROJECT_BINARY_DIR}/static-libc.txt
                           -D BILL=${PROJECT_BINARY_DIR}/bill.json -D VERSION=${PROJECT_VERSION}
                           -D SYSROOT=${rubrica_sysroot} -D DEBS=${rubrica_libc_debs}
                           -D SUITE=${rubrica_libc_suite} -D MACHINE_SUITE=${host}
                           -P ${CMAKE_CURRENT_LIST_DIR}/notices.cmake
                   VERBATIM)
install(DIRECTORY ${PROJECT_BINARY_DIR}/notices/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What repack.cmake needs to complete the bill of materials in the archive.
set(CPACK_RUBRICA_BILL ${PROJECT_BINARY_DIR}/bill.json)
set(CPACK_RUBRICA_PROGRAM ${CMAKE_INSTALL_BINDIR}/rubrica${CMAKE_EXECUTABLE_SUFFIX})
set(CPACK_RUBRICA_DOCDIR ${CMAKE_INSTALL_DOCDIR})
