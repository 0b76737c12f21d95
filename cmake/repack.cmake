# CPack's post-build script: packs the release archive again from the staged files, in a form that
# gives the same bytes whoever packs it and wherever. CPack takes the entries in the file system's
# order and records the packer's ids, a zip's times as the packer's local time, and no entry for
# the top folder. Here: every entry in name order, the top folder's included, owner root, modes
# u=rwX,go=rX whatever the umask, every time SOURCE_DATE_EPOCH (or now), zip times in UTC.
# A release build's bill of materials is completed first, from its draft (CPACK_RUBRICA_BILL,
# notices.cmake's) and the staged, stripped program: its hash, SOURCE_DATE_EPOCH's time, and a
# serial number derived from the rest of it. It goes in the archive and beside it, named after it.
# Needs GNU tar and gzip for a .tar.gz, Info-ZIP's zip for a .zip.
# Every cpack runs it, from CMake 3.19 on (CPACK_POST_BUILD_SCRIPTS): nothing newer is used.
cmake_minimum_required(VERSION 3.19...3.25)
set(ENV{TZ} UTC0)
set(ENV{LC_ALL} C)
string(TIMESTAMP epoch "%s" UTC)

set(top ${CPACK_PACKAGE_FILE_NAME})
if(CPACK_RUBRICA_BILL)
  file(READ ${CPACK_RUBRICA_BILL} bill)
  file(SHA256 ${CPACK_TOPLEVEL_DIRECTORY}/${top}/${CPACK_RUBRICA_PROGRAM} hash)
  string(TIMESTAMP time "%Y-%m-%dT%H:%M:%SZ" UTC)
  string(JSON bill SET "${bill}" metadata timestamp "\"${time}\"")
  string(JSON bill SET "${bill}" metadata component hashes "[{\"alg\": \"SHA-256\", \"content\": \"${hash}\"}]")
  # A name-based UUID (version 5) of the document without it, in a namespace of its own.
  string(UUID serial NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME "${bill}" TYPE SHA1)
  string(JSON bill SET "${bill}" serialNumber "\"urn:uuid:${serial}\"")
  file(WRITE ${CPACK_TOPLEVEL_DIRECTORY}/${top}/${CPACK_RUBRICA_DOCDIR}/rubrica.cdx.json "${bill}\n")
  # Where CPack then puts the archive.
  file(WRITE ${CPACK_PACKAGE_DIRECTORY}/${top}.cdx.json "${bill}\n")
endif()
file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${CPACK_TOPLEVEL_DIRECTORY}
     ${CPACK_TOPLEVEL_DIRECTORY}/${top}/*)
list(APPEND entries ${top})
list(SORT entries)
string(REPLACE ";" "\n" names "${entries}")
file(WRITE ${CPACK_TOPLEVEL_DIRECTORY}/entries "${names}\n")

# run(COMMAND...): runs a command in the staging folder; any failure ends the packing.
function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN}: ${status}")
  endif()
endfunction()
run(chmod -R u=rwX,go=rX ${top})
execute_process(COMMAND touch -h -d @${epoch} ${entries} WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "touch -h -d @${epoch} failed (${status}): a release archive is packed with GNU "
                      "coreutils' touch, whose -d takes @SECONDS; make the release with bash release/make.sh, "
                      "whose Debian root has it")
endif()

foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE ${archive})
  if(archive MATCHES "\\.zip$")
    # -X: no uid, gid or extra times; -D would drop the folders' own entries.
    execute_process(COMMAND zip -X -q -9 ${archive} -@ INPUT_FILE ${CPACK_TOPLEVEL_DIRECTORY}/entries
                    WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY} RESULT_VARIABLE status)
  else()
    execute_process(COMMAND tar --version OUTPUT_VARIABLE version)
    if(NOT version MATCHES "GNU tar")
      message(FATAL_ERROR "a release .tar.gz is packed with GNU tar, and tar --version says: ${version}"
                          "make the release with bash release/make.sh, whose Debian root has GNU tar")
    endif()
    execute_process(COMMAND tar --create --format=gnu --no-recursion --files-from=entries
                            --owner=0 --group=0 --numeric-owner
                    COMMAND gzip -9 --no-name OUTPUT_FILE ${archive}
                    WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY} RESULT_VARIABLE status)
  endif()
  if(NOT status MATCHES "^0(;0)?$")
    message(FATAL_ERROR "packing ${archive} again failed: ${status}")
  endif()
endforeach()
