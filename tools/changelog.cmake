# The form of CHANGELOG.md's headings, its one home: a release's "## X.Y.Z - YYYY-MM-DD", the
# newest first, under "## Unreleased" while changes gather. Included (CMakeLists.txt,
# release/release.cmake), it sets rubrica_dated_heading, the regular expression of a dated
# heading (its version and date matched), rubrica_changelog_first, the first heading, and
# rubrica_changelog_date, the newest dated heading's date (empty when none). Run with
# -D VERSION=X.Y.Z (release/make.sh, on a tag), it prints the first heading, and fails unless it is
# that version's, dated.
# Usage: cmake -D VERSION=X.Y.Z -P tools/changelog.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.18...3.25)
endif()
set(rubrica_dated_heading "^## ([0-9]+\\.[0-9]+\\.[0-9]+) - ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../CHANGELOG.md rubrica_changelog_first REGEX "^## " LIMIT_COUNT 1)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../CHANGELOG.md rubrica_changelog_date REGEX "${rubrica_dated_heading}"
     LIMIT_COUNT 1)
string(REGEX REPLACE "${rubrica_dated_heading}" "\\2" rubrica_changelog_date "${rubrica_changelog_date}")
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${rubrica_changelog_first}")
  if(NOT rubrica_changelog_first MATCHES "${rubrica_dated_heading}" OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "CHANGELOG.md's first heading is not \"## ${VERSION} - YYYY-MM-DD\"")
  endif()
endif()
