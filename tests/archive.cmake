# The tests of a release build's archive (RUBRICA_RELEASE), included by tests/CMakeLists.txt: the archive as cpack
# left it, unpacked as a user would, holds a stripped program for the processor it is named after,
# that prints the three lines, as its man page and README say, and needs no shared library but the
# system's own; its README names it and this version, its changelog is this version's, every
# notice it names is there, and its bill of materials describes the program and passes
# CycloneDX's validator; and the program read no header of the installed C library.
set(unpacked ${CMAKE_CURRENT_BINARY_DIR}/archive)
set(top ${unpacked}/${rubrica_release})
set(program ${top}/${CMAKE_INSTALL_BINDIR}/rubrica${CMAKE_EXECUTABLE_SUFFIX})
set(doc ${top}/${CMAKE_INSTALL_DOCDIR})
add_test(NAME Archive.Unpack
         COMMAND ${CMAKE_COMMAND} -D ARCHIVE=${PROJECT_BINARY_DIR}/${rubrica_release}${rubrica_archive_suffix}
                 -D DIR=${unpacked} -P ${CMAKE_CURRENT_LIST_DIR}/archive/unpack_archive.cmake)
set_tests_properties(Archive.Unpack PROPERTIES FIXTURES_SETUP archive)
foreach(case ExactOutput ManPageExample ReadmeExample)
  rubrica_add_end_to_end(Archive.${case} "${RUBRICA_SH}" ${case} ${program}
                         ${top}/${CMAKE_INSTALL_MANDIR}/man1/rubrica.1 ${doc}/README.md
                         FIXTURES_REQUIRED archive)
endforeach()

set(format "")
if(MINGW)
  set(format PE)
  set(tool ${CMAKE_OBJDUMP})
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(format ELF)
  set(tool ${CMAKE_READELF})
endif()
if(format)
  add_test(NAME Archive.Dependencies
           COMMAND ${CMAKE_COMMAND} -D TOOL=${tool} -D FORMAT=${format} -D PROGRAM=${program}
                   -P ${CMAKE_CURRENT_LIST_DIR}/archive/dependencies.cmake)
  set_tests_properties(Archive.Dependencies PROPERTIES FIXTURES_REQUIRED archive)
  add_test(NAME Archive.Processor
           COMMAND ${CMAKE_COMMAND} -D TOOL=${tool} -D FORMAT=${format}
                   -D PROCESSOR=${CMAKE_SYSTEM_PROCESSOR} -D PROGRAM=${program}
                   -P ${CMAKE_CURRENT_LIST_DIR}/archive/processor.cmake)
  set_tests_properties(Archive.Processor PROPERTIES FIXTURES_REQUIRED archive)
endif()
# A program that promises more processors than its tests run on prints its lines on another too,
# under the emulator line RUBRICA_ALSO_EMULATED gives.
set(RUBRICA_ALSO_EMULATED "" CACHE STRING
    "Another emulator command line the archive's program's exact output is checked under (a list)")
if(RUBRICA_ALSO_EMULATED)
  set(emulator ${RUBRICA_ALSO_EMULATED})
  rubrica_add_end_to_end(Archive.ExactOutputAlsoEmulated "${RUBRICA_SH}" ExactOutput ${program}
                         ${top}/${CMAKE_INSTALL_MANDIR}/man1/rubrica.1 ${doc}/README.md
                         FIXTURES_REQUIRED archive)
  set(emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
if(CMAKE_OBJDUMP)
  add_test(NAME Archive.Stripped COMMAND ${CMAKE_OBJDUMP} --syms ${program})
  set_tests_properties(Archive.Stripped PROPERTIES FIXTURES_REQUIRED archive ENVIRONMENT LC_ALL=C
                       PASS_REGULAR_EXPRESSION "SYMBOL TABLE:[\r\n]+no symbols")
endif()

# A program that links a downloaded C library was compiled against its headers alone; the same
# check finds the installed C library's headers in the compile of rubrica_cxx14, the same source
# built as the tests are, against them.
if(rubrica_sysroot AND TARGET rubrica_cxx14)
  add_test(NAME Archive.ReadsNoInstalledLibc
           COMMAND ${CMAKE_COMMAND} -D DEPFILE=$<TARGET_OBJECTS:rubrica>.d
                   -P ${CMAKE_CURRENT_LIST_DIR}/archive/headers_read.cmake)
  add_test(NAME Archive.ReadsNoInstalledLibcFindsOne
           COMMAND ${CMAKE_COMMAND} -D DEPFILE=$<TARGET_OBJECTS:rubrica_cxx14>.d
                   -P ${CMAKE_CURRENT_LIST_DIR}/archive/headers_read.cmake)
  set_tests_properties(Archive.ReadsNoInstalledLibcFindsOne PROPERTIES
                       PASS_REGULAR_EXPRESSION "the compile read [0-9]+ headers of the installed C library")
endif()

# rubrica_archive_holds(NAME FILE REGEX HINT): a test that a line of the unpacked FILE matches
# REGEX; HINT says what to add where, when none does.
function(rubrica_archive_holds name file regex hint)
  add_test(NAME Archive.${name}
           COMMAND ${CMAKE_COMMAND} -D FILE=${file} -D REGEX=${regex} -D HINT=${hint}
                   -P ${CMAKE_CURRENT_LIST_DIR}/archive/file_holds.cmake)
  set_tests_properties(Archive.${name} PROPERTIES FIXTURES_REQUIRED archive)
endfunction()
# The README's release lines name the archive they come in: CMakeLists.txt writes each archive's
# copy of README.md with its own name in the sh fence's archive=... line, or the bat fence's
# set archive=... line.
if(MINGW)
  rubrica_archive_holds(ReadmeNamesThisArchive ${doc}/README.md "^set archive=${rubrica_release}$"
                        "README.md's bat fence must hold set archive=${PROJECT_NAME}-${PROJECT_VERSION}-Windows-x86_64")
else()
  rubrica_archive_holds(ReadmeNamesThisArchive ${doc}/README.md "^archive=${rubrica_release}$"
                        "README.md's sh fence must hold archive=${PROJECT_NAME}-${PROJECT_VERSION}-Linux-x86_64")
endif()
# A C library that falls back from the release the rule asks (release/libc.cmake) is said where
# users read it: BUNDLED.md names the fixes it lacks.
if(rubrica_libc_debs AND EXISTS ${rubrica_libc_debs}/wanted)
  rubrica_archive_holds(BundledNamesWhatTheLibcLacks ${doc}/BUNDLED.md "^## Fixes the C library lacks$"
                        "release/notices.cmake must write the fixes a fallback's C library lacks in BUNDLED.md")
endif()
# The version is written once, in project(): every line of the README that names a release file
# names it, this archive's row included. Needs no archive, so that a new version's lines are
# named right after configure.
add_test(NAME Archive.ReadmeVersion
         COMMAND ${CMAKE_COMMAND} -D README=${PROJECT_SOURCE_DIR}/README.md -D VERSION=${PROJECT_VERSION}
                 -D ARCHIVE=${rubrica_release}${rubrica_archive_suffix}
                 -P ${CMAKE_CURRENT_LIST_DIR}/archive/readme_version.cmake)
# The changelog shipped is the one this version's sources hold, whose first entry configure read.
add_test(NAME Archive.ChangelogIsThisVersion
         COMMAND ${CMAKE_COMMAND} -E compare_files ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${doc}/CHANGELOG.md)
set_tests_properties(Archive.ChangelogIsThisVersion PROPERTIES FIXTURES_REQUIRED archive)

# The bill of materials: the same bytes in the archive as beside it; its subject the program as
# unpacked, its packages the buildinfo's; and valid by CycloneDX's own strict validator, with every
# package URL and licence expression parsed and the project's rules kept, while a planted error
# is refused by the layer that should refuse it (archive/bill_check.js). The validator is
# the npm packages archive/cyclonedx pins, installed once in RUBRICA_BILL_VALIDATOR, which the
# package presets share (build/cyclonedx), npm's cache and logs too.
find_program(RUBRICA_NODE node)
find_program(RUBRICA_NPM npm)
if(NOT RUBRICA_NODE OR NOT RUBRICA_NPM)
  message(FATAL_ERROR "A release build's tests need Node.js and npm, for the bill's validator: "
                      "node is ${RUBRICA_NODE}, npm ${RUBRICA_NPM}")
endif()
set(RUBRICA_BILL_VALIDATOR ${PROJECT_BINARY_DIR}/cyclonedx CACHE PATH
    "Where the bill's validator is installed, once for the trees that name the same folder")
set(validator ${RUBRICA_BILL_VALIDATOR})
add_test(NAME Archive.BillValidator
         COMMAND ${CMAKE_COMMAND} -D DIR=${validator} -D NPM=${RUBRICA_NPM}
                 -P ${CMAKE_CURRENT_LIST_DIR}/archive/install_validator.cmake)
set_tests_properties(Archive.BillValidator PROPERTIES FIXTURES_SETUP validator)
set(bill ${doc}/rubrica.cdx.json)
add_test(NAME Archive.BillBeside
         COMMAND ${CMAKE_COMMAND} -E compare_files ${PROJECT_BINARY_DIR}/${rubrica_release}.cdx.json ${bill})
foreach(planted OFF ON)
  set(name Archive.BillDescribesTheProgram)
  if(planted)
    set(name ${name}FindsAWrongSourceVersion)
  endif()
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -D BILL=${bill} -D PROGRAM=${program}
                   -D PACKAGES=${PROJECT_BINARY_DIR}/build-packages.txt -D DEBS=${rubrica_libc_debs}
                   -D PLANTED=${planted} -P ${CMAKE_CURRENT_LIST_DIR}/archive/bill_matches.cmake)
endforeach()
set_tests_properties(Archive.BillDescribesTheProgramFindsAWrongSourceVersion PROPERTIES
                     PASS_REGULAR_EXPRESSION "source [^ ]+ is 0 in the bill, and [^ ]+ by dpkg")
add_test(NAME Archive.Bill COMMAND ${RUBRICA_NODE} ${CMAKE_CURRENT_LIST_DIR}/archive/bill_check.js ${bill})
add_test(NAME Archive.BillPlantedErrors
         COMMAND ${RUBRICA_NODE} ${CMAKE_CURRENT_LIST_DIR}/archive/bill_check.js --planted ${bill})
set_tests_properties(Archive.BillBeside Archive.BillDescribesTheProgram
                     Archive.BillDescribesTheProgramFindsAWrongSourceVersion PROPERTIES FIXTURES_REQUIRED archive)
set_tests_properties(Archive.Bill Archive.BillPlantedErrors PROPERTIES
                     FIXTURES_REQUIRED "archive;validator" ENVIRONMENT NODE_PATH=${validator}/node_modules)
# A bill of two Debian releases (a C library of another release than the C++ runtime's) split by
# the README's jq lines, for Trivy: each part whole, by the same checks.
if(rubrica_libc_suite AND NOT rubrica_libc_suite STREQUAL RUBRICA_RELEASE_SUITE)
  find_program(RUBRICA_JQ jq)
  if(NOT RUBRICA_JQ)
    message(FATAL_ERROR "This archive's bill holds Debian ${rubrica_libc_suite}'s C library and ${RUBRICA_RELEASE_SUITE}'s "
                        "C++ runtime, and its test of the README's lines that split it needs jq")
  endif()
  add_test(NAME Archive.BillSplitByRelease
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/archive/bill_split.sh ${PROJECT_SOURCE_DIR}/README.md ${bill}
                   ${RUBRICA_NODE} ${CMAKE_CURRENT_LIST_DIR}/archive/bill_check.js ${CMAKE_CURRENT_BINARY_DIR}/bill-split)
  set_tests_properties(Archive.BillSplitByRelease PROPERTIES FIXTURES_REQUIRED "archive;validator"
                       ENVIRONMENT NODE_PATH=${validator}/node_modules)
endif()

# Every program links the C++ runtime, whose notice must come with it; and each copyright file
# and licence text that a notice names is in the archive.
add_test(NAME Archive.Notices
         COMMAND ${CMAKE_COMMAND} -D DOC=${doc} -P ${CMAKE_CURRENT_LIST_DIR}/archive/notices_shipped.cmake)
# The same check, with every licence named MIT, finds a copyright file that does not give it.
add_test(NAME Archive.NoticesFindAWrongLicence
         COMMAND ${CMAKE_COMMAND} -D DOC=${doc} -D PLANTED=MIT
                 -P ${CMAKE_CURRENT_LIST_DIR}/archive/notices_shipped.cmake)
set_tests_properties(Archive.Notices Archive.NoticesFindAWrongLicence PROPERTIES
                     FIXTURES_REQUIRED archive)
set_tests_properties(Archive.NoticesFindAWrongLicence PROPERTIES
                     PASS_REGULAR_EXPRESSION "MIT, which BUNDLED.md names, in copyright/[^ ]+, which does not give it")
