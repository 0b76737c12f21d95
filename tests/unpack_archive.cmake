# Makes the build's release archive with CPack into DIR, emptied first, and unpacks it there, as a
# user would. Usage: cmake -D CPACK=... -D CONFIG=... -D CPACK_CONFIG=... -D DIR=... -P this file
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${CPACK} -C ${CONFIG} --config ${CPACK_CONFIG} -B ${DIR} RESULT_VARIABLE stato)
if(NOT stato EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${stato}")
endif()
file(GLOB archivi ${DIR}/*.tar.gz ${DIR}/*.zip)
foreach(archivio IN LISTS archivi)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archivio} WORKING_DIRECTORY ${DIR}
                  RESULT_VARIABLE stato)
  if(NOT stato EQUAL 0)
    message(FATAL_ERROR "${archivio} does not unpack: ${stato}")
  endif()
endforeach()
