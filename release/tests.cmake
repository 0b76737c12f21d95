# The tests of a release build's archive, included by tests/CMakeLists.txt: the archive as cpack
# left it, unpacked as a user would, holds a stripped program for the processor it is named after,
# that prints the three lines, as its man page and README say, and needs no shared library but the
# system's own; its README names it, its changelog is this version's, and every notice it names is
# there.
set(unpacked ${CMAKE_CURRENT_BINARY_DIR}/archive)
set(top ${unpacked}/${rubrica_release})
set(program ${top}/${CMAKE_INSTALL_BINDIR}/rubrica${CMAKE_EXECUTABLE_SUFFIX})
set(doc ${top}/${CMAKE_INSTALL_DOCDIR})
add_test(NAME Archive.Unpack
         COMMAND ${CMAKE_COMMAND} -D ARCHIVE=${PROJECT_BINARY_DIR}/${rubrica_release}${rubrica_archive_suffix}
                 -D DIR=${unpacked} -P ${CMAKE_CURRENT_LIST_DIR}/unpack_archive.cmake)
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
                   -P ${CMAKE_CURRENT_LIST_DIR}/dependencies.cmake)
  set_tests_properties(Archive.Dependencies PROPERTIES FIXTURES_REQUIRED archive)
  add_test(NAME Archive.Processor
           COMMAND ${CMAKE_COMMAND} -D TOOL=${tool} -D FORMAT=${format}
                   -D PROCESSOR=${CMAKE_SYSTEM_PROCESSOR} -D PROGRAM=${program}
                   -P ${CMAKE_CURRENT_LIST_DIR}/processor.cmake)
  set_tests_properties(Archive.Processor PROPERTIES FIXTURES_REQUIRED archive)
endif()
if(CMAKE_OBJDUMP)
  add_test(NAME Archive.Stripped COMMAND ${CMAKE_OBJDUMP} --syms ${program})
  set_tests_properties(Archive.Stripped PROPERTIES FIXTURES_REQUIRED archive ENVIRONMENT LC_ALL=C
                       PASS_REGULAR_EXPRESSION "SYMBOL TABLE:[\r\n]+no symbols")
endif()

# rubrica_archive_holds(NAME FILE REGEX HINT): a test that a line of the unpacked FILE matches
# REGEX; HINT says what to add where, when none does.
function(rubrica_archive_holds name file regex hint)
  add_test(NAME Archive.${name}
           COMMAND ${CMAKE_COMMAND} -D FILE=${file} -D REGEX=${regex} -D HINT=${hint}
                   -P ${CMAKE_CURRENT_LIST_DIR}/file_holds.cmake)
  set_tests_properties(Archive.${name} PROPERTIES FIXTURES_REQUIRED archive)
endfunction()
# The README's release lines name the archive they come in: CMakeLists.txt writes each archive's
# copy of README.md from its sh fence's archive=... line, and the bat fence names the zip.
if(MINGW)
  rubrica_archive_holds(ReadmeNamesThisArchive ${doc}/README.md
                        "^${rubrica_release}\\\\bin\\\\rubrica\\.exe$"
                        "README.md's bat fence must run ${rubrica_release}\\bin\\rubrica.exe")
else()
  rubrica_archive_holds(ReadmeNamesThisArchive ${doc}/README.md "^archive=${rubrica_release}$"
                        "README.md's sh fence must hold archive=${PROJECT_NAME}-${PROJECT_VERSION}-Linux-x86_64")
endif()
# The version is written once, in project(): every line of the README that names a release file
# names it, this archive's row included. Needs no archive, so that a new version's lines are
# named right after configure.
add_test(NAME Archive.ReadmeVersion
         COMMAND ${CMAKE_COMMAND} -D README=${PROJECT_SOURCE_DIR}/README.md -D VERSION=${PROJECT_VERSION}
                 -D ARCHIVE=${rubrica_release}${rubrica_archive_suffix}
                 -P ${CMAKE_CURRENT_LIST_DIR}/readme_version.cmake)
# The changelog shipped is the one this version's sources hold, whose first entry configure read.
add_test(NAME Archive.ChangelogIsThisVersion
         COMMAND ${CMAKE_COMMAND} -E compare_files ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${doc}/CHANGELOG.md)
set_tests_properties(Archive.ChangelogIsThisVersion PROPERTIES FIXTURES_REQUIRED archive)

# Every program links the C++ runtime, whose notice must come with it; and each copyright file
# and licence text that a notice names is in the archive.
add_test(NAME Archive.Notices
         COMMAND ${CMAKE_COMMAND} -D DOC=${doc} -P ${CMAKE_CURRENT_LIST_DIR}/notices_shipped.cmake)
# The same check, with every licence named MIT, finds a copyright file that does not give it.
add_test(NAME Archive.NoticesFindAWrongLicence
         COMMAND ${CMAKE_COMMAND} -D DOC=${doc} -D PLANTED=MIT
                 -P ${CMAKE_CURRENT_LIST_DIR}/notices_shipped.cmake)
set_tests_properties(Archive.Notices Archive.NoticesFindAWrongLicence PROPERTIES
                     FIXTURES_REQUIRED archive)
set_tests_properties(Archive.NoticesFindAWrongLicence PROPERTIES
                     PASS_REGULAR_EXPRESSION "MIT, which BUNDLED.md names, in copyright/[^ ]+, which does not give it")
