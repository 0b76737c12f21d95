# A libc++ that is not installed: Debian's packages of libc++ RUBRICA_LIBCXX for this machine's
# architecture and Debian release, downloaded through an apt state of the build tree's own
# (libcxx/apt) and unpacked in libcxx/root, before the compiler is checked. Debian's libc++
# versions replace each other when installed, so a preset that names this file in
# CMAKE_PROJECT_TOP_LEVEL_INCLUDES compiles against and runs with the unpacked one, whatever the
# machine has; its flags point into libcxx/root. Needs Debian's archive once per build tree.
if(NOT RUBRICA_LIBCXX)
  message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE} unpacks the libc++ RUBRICA_LIBCXX names, and it is empty")
endif()
set(root ${CMAKE_BINARY_DIR}/libcxx/root)
set(packages libc++-${RUBRICA_LIBCXX}-dev libc++1-${RUBRICA_LIBCXX} libc++abi-${RUBRICA_LIBCXX}-dev
             libc++abi1-${RUBRICA_LIBCXX} libunwind-${RUBRICA_LIBCXX} libunwind-${RUBRICA_LIBCXX}-dev)
if(NOT EXISTS ${root}/usr/lib/llvm-${RUBRICA_LIBCXX}/include/c++/v1/__config)
  set(state ${CMAKE_BINARY_DIR}/libcxx/apt)
  set(debs ${CMAKE_BINARY_DIR}/libcxx/debs)
  file(REMOVE_RECURSE ${root} ${debs})
  file(MAKE_DIRECTORY ${debs})
  set(common ${CMAKE_CURRENT_LIST_DIR}/../tools/debian.sh)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND bash ${common} debian_suite OUTPUT_VARIABLE suite OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND bash ${common} debian_apt_state ${state} ${architecture} ${suite}
                  RESULT_VARIABLE status)
  if(status EQUAL 0)
    execute_process(COMMAND bash ${common} debian_download ${state} ${debs} ${packages} RESULT_VARIABLE status)
  endif()
  if(status EQUAL 0)
    file(GLOB downloaded ${debs}/*.deb)
    execute_process(COMMAND bash ${common} debian_extract ${root} ${downloaded} RESULT_VARIABLE status)
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Debian ${suite}'s libc++ ${RUBRICA_LIBCXX} (${packages}) for ${architecture} "
                        "is not unpacked: the message above says why. Once mended, configure again.")
  endif()
endif()
message(STATUS "libc++ ${RUBRICA_LIBCXX}: unpacked in ${root}")
