# The release archive: what the install rules put in it, packed by CPack and packed again so that
# it is the same whoever packs it; with RUBRICA_RELEASE, the notices of what the program bundles
# and its bill of materials too, and the tests of the archive (release/tests.cmake).
option(RUBRICA_RELEASE
       "A release archive's build: the notices of the runtimes linked into rubrica go in it (needs dpkg), and its tests check the archive"
       OFF)

if(RUBRICA_RELEASE)
  # The changelog's first entry is this version's, or the changes gathered since: a version in
  # project() that the changelog does not name is one bumped without saying what changed. A
  # release of a tag needs the dated entry, which release/make.sh checks before it builds.
  file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md newest REGEX "^## " LIMIT_COUNT 1)
  if(NOT newest MATCHES "^## (${PROJECT_VERSION} - [0-9]+-[0-9]+-[0-9]+|Unreleased)$")
    message(FATAL_ERROR "CHANGELOG.md's first entry is \"${newest}\": a build of "
                        "${PROJECT_VERSION} needs \"## ${PROJECT_VERSION} - YYYY-MM-DD\" or "
                        "\"## Unreleased\" first")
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
                             -D SUITE=${RUBRICA_LIBC_SUITE}
                             -P ${CMAKE_CURRENT_LIST_DIR}/notices.cmake
                     VERBATIM)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/notices/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # What repack.cmake needs to complete the bill of materials in the archive.
  set(CPACK_RUBRICA_BILL ${PROJECT_BINARY_DIR}/bill.json)
  set(CPACK_RUBRICA_PROGRAM ${CMAKE_INSTALL_BINDIR}/rubrica${CMAKE_EXECUTABLE_SUFFIX})
  set(CPACK_RUBRICA_DOCDIR ${CMAKE_INSTALL_DOCDIR})
endif()

# One folder of the archive's own name.
set(rubrica_release "${PROJECT_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_PACKAGE_FILE_NAME ${rubrica_release})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/repack.cmake)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(rubrica_archive_suffix .zip)
else()
  set(CPACK_GENERATOR TGZ)
  set(rubrica_archive_suffix .tar.gz)
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
