# Starts the Wine server of the prefix WINEPREFIX names, kept alive until stopped (ACTION start),
# after stopping any running one, which may be a short-lived server of the build's test
# discovery; or stops it and removes the prefix, over a gigabyte, which the next start makes
# anew (ACTION stop). Run through the tests' Wine emulator, so WINEPREFIX is its. Starting twice
# is starting once: CTest's --repeat runs a fixture's setup again.
# Usage: cmake -D ACTION=start|stop -D SERVER=<wineserver> -D WINE=<wine> -P wine_server.cmake
cmake_minimum_required(VERSION 3.18...3.25)
file(MAKE_DIRECTORY "$ENV{WINEPREFIX}")
# -k stops the running server, if any, and -w waits until it is gone.
execute_process(COMMAND ${SERVER} -k ERROR_QUIET)
execute_process(COMMAND ${SERVER} -w)
if(ACTION STREQUAL "start")
  # -p: persistent, where a server started by a wine run ends soon after its last client. Then
  # one program, so that the services Wine starts with its first (which live as long as the
  # server) are started here: a test's would hold its output open, and CTest waits for it. What
  # both leave behind holds a log file, not a pipe of CTest's.
  set(log "$ENV{WINEPREFIX}/server.log")
  execute_process(COMMAND ${SERVER} -p RESULT_VARIABLE status OUTPUT_FILE ${log} ERROR_FILE ${log})
  if(status EQUAL 0)
    execute_process(COMMAND ${WINE} cmd /c exit RESULT_VARIABLE status OUTPUT_FILE ${log} ERROR_FILE ${log})
  endif()
  if(NOT status EQUAL 0)
    file(READ ${log} said)
    message(FATAL_ERROR "the Wine server of the prefix $ENV{WINEPREFIX} did not start (exit status ${status}): ${said}")
  endif()
endif()
if(ACTION STREQUAL "stop")
  file(REMOVE_RECURSE "$ENV{WINEPREFIX}")
endif()
