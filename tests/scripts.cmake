# The maintainers' tests, with RUBRICA_DEVELOPER_MODE: the release's own refusals
# (release_checks.sh), the watch's reading of a changelog and its refusals (watch/), CI's runner's
# plan (ci_plan.sh) and first step, and the one CMake version of the project's CMake scripts. They
# test bash scripts written for a Debian machine's GNU userland, so what they need is a configure
# error when it is missing. Each runs its script under tr_TR.UTF-8, whose apt and dpkg translate
# their words and whose collation leaves the i out of [a-z]: what a script reads or matches must
# not change with the user's locale.

find_program(RUBRICA_BASH bash)
find_program(RUBRICA_SED sed)
find_program(RUBRICA_GIT git)
find_program(RUBRICA_DPKG dpkg)
find_program(RUBRICA_GPG gpg)
set(bash_major 0)
if(RUBRICA_BASH)
  execute_process(COMMAND ${RUBRICA_BASH} -c [[echo "${BASH_VERSINFO[0]}"]] OUTPUT_VARIABLE bash_major
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(bash_major LESS 4)
  message(FATAL_ERROR "RUBRICA_DEVELOPER_MODE needs bash 4 or newer, and RUBRICA_BASH is ${RUBRICA_BASH}")
endif()
set(sed_version "")
if(RUBRICA_SED)
  execute_process(COMMAND ${RUBRICA_SED} --version OUTPUT_VARIABLE sed_version ERROR_QUIET)
endif()
if(NOT sed_version MATCHES "GNU sed")
  message(FATAL_ERROR "RUBRICA_DEVELOPER_MODE needs GNU sed first on PATH, and RUBRICA_SED is ${RUBRICA_SED}")
endif()
foreach(tool RUBRICA_GIT RUBRICA_DPKG RUBRICA_GPG)
  if(NOT ${tool})
    message(FATAL_ERROR "RUBRICA_DEVELOPER_MODE needs ${tool}, which is ${${tool}}: install git, dpkg and gnupg")
  endif()
endforeach()
if(NOT EXISTS ${PROJECT_SOURCE_DIR}/.git)
  message(FATAL_ERROR "RUBRICA_DEVELOPER_MODE tests the release's checks of a git work tree, and ${PROJECT_SOURCE_DIR} is none: use a clone")
endif()
execute_process(COMMAND locale -a OUTPUT_VARIABLE locales ERROR_QUIET)
if(NOT locales MATCHES "(^|\n)tr_TR\\.utf8(\n|$)")
  message(FATAL_ERROR "RUBRICA_DEVELOPER_MODE runs the scripts' tests under tr_TR.UTF-8, which locale -a does "
                      "not list: make it with `localedef -i tr_TR -f UTF-8 tr_TR.UTF-8`, as root (on Debian, "
                      "the locales package brings localedef)")
endif()
# The translated locale both ways a user sets it: LC_ALL, and LANG alone, every other category
# empty (unset, to the C library and to the scripts), as most users have it.
set(under_lc_all LC_ALL=tr_TR.UTF-8)
set(under_lang LANG=tr_TR.UTF-8 LC_ALL=)
foreach(category CTYPE NUMERIC TIME COLLATE MONETARY MESSAGES PAPER NAME ADDRESS TELEPHONE MEASUREMENT
                 IDENTIFICATION)
  list(APPEND under_lang LC_${category}=)
endforeach()

# rubrica_add_script_test(NAME COMMAND...): a test of a script, run under the translated locale
# set by LC_ALL, and again as NAME.Lang, set by LANG. Each of the two has a scratch folder of its
# own, RUBRICA_SCRATCH, named after it: twins run at once, and one must not remove what the
# other reads.
function(rubrica_add_script_test name)
  foreach(test ${name} ${name}.Lang)
    set(locale "${under_lc_all}")
    if(test STREQUAL "${name}.Lang")
      set(locale "${under_lang}")
    endif()
    add_test(NAME ${test} COMMAND ${ARGN})
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${locale};RUBRICA_SCRATCH=${CMAKE_CURRENT_BINARY_DIR}/scratch/${test}")
  endforeach()
endfunction()

# The project's own CMake scripts all ask for the same CMake.
rubrica_add_script_test(Scripts.OneCMakeVersion ${CMAKE_COMMAND} -D SOURCES=${PROJECT_SOURCE_DIR} -P
                        ${CMAKE_CURRENT_SOURCE_DIR}/cmake_versions.cmake)
# CI's runner: its plan of tasks, and its first step, the checks every run makes.
rubrica_add_script_test(Scripts.RunnerPlan ${RUBRICA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/ci_plan.sh ${PROJECT_SOURCE_DIR})
rubrica_add_script_test(Scripts.RunnerChecks ${RUBRICA_BASH} ${PROJECT_SOURCE_DIR}/.ci/run --plan gcc-12)
# The runner's time limits and verdicts (tools/tasks.sh's bounded and at_once), on small tasks.
foreach(case BoundedPastItsLimit AtOncePastItsLimit KeepGoing CI FirstFailureStops)
  rubrica_add_script_test(Scripts.Runner${case} ${RUBRICA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/bounds.sh ${case}
                          ${PROJECT_SOURCE_DIR})
endforeach()
# A test that hangs fails by its name under its own limit, in a scratch build of the working tree.
# Once: it reads no locale's words.
add_test(NAME Scripts.HangingTestsFail COMMAND ${RUBRICA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/test_limits.sh
                                               ${PROJECT_SOURCE_DIR} ${CMAKE_CXX_COMPILER})
# The C library's rule: which Debian release's C library each processor gets, on planted Release files.
rubrica_add_script_test(Scripts.LibcSuite ${RUBRICA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/libc_suite.sh ${PROJECT_SOURCE_DIR})
rubrica_add_script_test(Scripts.CrossPackage ${RUBRICA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/cross_package.sh
                        ${PROJECT_SOURCE_DIR})

# The release's own refusals (release/make.sh --checks), each case in a scratch repository made
# from the working tree.
foreach(case TagOfAnotherVersion AnnotatedTagOfAnotherVersion ChangelogOfAnotherVersion ChangelogUnreleased
             TwoTags WorkingTreeDiffers Rehearsal ReleaseOfTheTag NoKey NoMaintainer NoAptAddress NoLicence
             RehearsalKey KeyExpiresSoon NothingOfTheOwners)
  rubrica_add_script_test(Release.${case} ${RUBRICA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/release_checks.sh ${case}
                          ${PROJECT_SOURCE_DIR})
endforeach()

# The watch's reading of a Debian changelog, offline, on a small one kept in watch/: with each
# bundled version, the items it prints (none when nothing is newer).
foreach(row "BundledU4;2.36-9+deb12u4;u4.expected" "BundledU3;2.36-9+deb12u3;u3.expected"
            "NothingNewer;2.36-9+deb12u14;")
  list(GET row 0 case)
  list(GET row 1 since)
  list(GET row 2 expected)
  if(expected)
    set(expected ${CMAKE_CURRENT_SOURCE_DIR}/watch/${expected})
  endif()
  rubrica_add_script_test(Watch.ChangelogItems${case} ${CMAKE_COMMAND} -D BASH=${RUBRICA_BASH}
                          -D SCRIPT=${PROJECT_SOURCE_DIR}/release/cve_items.sh -D SINCE=${since}
                          -D EXPECTED=${expected} -P ${CMAKE_CURRENT_SOURCE_DIR}/watch/cve_items.cmake)
endforeach()
# The watch's reading of a bundled C library by its source, on a planted bill and planted archives.
foreach(case OtherProcessorNewer LeftCoverage NothingBehind)
  rubrica_add_script_test(Watch.BySource${case} ${RUBRICA_BASH} ${CMAKE_CURRENT_SOURCE_DIR}/watch/by_source.sh ${case}
                          ${PROJECT_SOURCE_DIR})
endforeach()
# The watch's refusals before it asks Debian anything: a folder with no bill, and a bill cut short.
foreach(row "NoBill;;holds no bill of materials" "MalformedBill;{\"bomFormat\": \"Cyclo;a bill cannot be read: ")
  list(GET row 0 case)
  list(GET row 1 bill)
  list(GET row 2 expected)
  rubrica_add_script_test(Watch.Refuses${case} ${CMAKE_COMMAND} -D BASH=${RUBRICA_BASH}
                          -D SCRIPT=${PROJECT_SOURCE_DIR}/release/updates.sh -D BILL=${bill} -D EXPECTED=${expected}
                          -P ${CMAKE_CURRENT_SOURCE_DIR}/watch/refuses.cmake)
endforeach()
