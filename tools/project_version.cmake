# The project's version, as CMakeLists.txt's project() gives it: the rule's one home. Run, it
# prints it (release/make.sh and tests/release_checks.sh ask it so); included, it sets
# rubrica_project_version (tests/archive/readme_version.cmake).
# Usage: cmake -P tools/project_version.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt project REGEX "^project\\(rubrica VERSION ")
string(REGEX REPLACE "^project\\(rubrica VERSION ([^ )]+).*" "\\1" rubrica_project_version "${project}")
if(NOT rubrica_project_version MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "no version X.Y.Z in CMakeLists.txt's project(rubrica VERSION ...): ${rubrica_project_version}")
endif()
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${rubrica_project_version}")
endif()
