# The release archive, included by every configure: what the install rules put in it, packed by
# CPack and packed again by cmake/repack.cmake (every cpack runs it) so that it is the same
# whoever packs it; with RUBRICA_RELEASE, what only a release adds (release/release.cmake). The
# archive's tests are tests/archive.cmake, which tests/CMakeLists.txt includes.
option(RUBRICA_RELEASE
       "A release archive's build: the notices of the runtimes linked into rubrica go in it (needs dpkg), and its tests check the archive"
       OFF)
if(RUBRICA_RELEASE)
  include(${PROJECT_SOURCE_DIR}/release/release.cmake)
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
