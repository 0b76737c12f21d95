# Runs the watch (release/updates.sh) on a folder made anew in the test's own scratch folder,
# RUBRICA_SCRATCH, holding a bill whose text is BILL (none when empty): it must stop before asking
# Debian anything, with exit status 2 and a message that holds EXPECTED.
# Usage: RUBRICA_SCRATCH=... cmake -D BASH=<bash> -D SCRIPT=<updates.sh> -D BILL=... -D EXPECTED=... -P refuses.cmake
cmake_minimum_required(VERSION 3.18...3.25)
if(NOT IS_ABSOLUTE "$ENV{RUBRICA_SCRATCH}")
  message(FATAL_ERROR "RUBRICA_SCRATCH must name the test's own scratch folder, and is \"$ENV{RUBRICA_SCRATCH}\"")
endif()
set(FOLDER $ENV{RUBRICA_SCRATCH}/watch)
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
if(BILL)
  file(WRITE ${FOLDER}/rubrica-1.0.0-Linux-x86_64.cdx.json "${BILL}")
endif()
execute_process(COMMAND ${BASH} ${SCRIPT} ${FOLDER} OUTPUT_VARIABLE printed ERROR_VARIABLE said
                RESULT_VARIABLE status)
string(FIND "${said}" "${EXPECTED}" at)
if(NOT status EQUAL 2 OR at EQUAL -1 OR NOT printed STREQUAL "")
  message(FATAL_ERROR "the watch exited ${status}, and 2 was expected, saying:\n${said}${printed}\n"
                      "and this was expected in what it said: ${EXPECTED}")
endif()
