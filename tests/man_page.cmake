# Renders the man page as a terminal of WIDTH columns shows it, with RENDERER (Mandoc or Groff),
# and checks that it reads well: each text the program prints is whole, and no sentence has a hole
# of three spaces or more (the header, the footer and the exit statuses' tags are columns).
# Usage: cmake -D RENDERER=... -D TOOL=... -D COL=... -D WIDTH=... -D PAGE=... -P man_page.cmake
cmake_minimum_required(VERSION 3.18...3.25)
set(ENV{LC_ALL} C)
if(RENDERER STREQUAL "Mandoc")
  set(render ${TOOL} -Tascii -Owidth=${WIDTH})
else()
  # -P-c: bold and underline as overstrikes, which col removes; groff 1.23 writes escape
  # sequences by default.
  set(render ${TOOL} -man -Tascii -P-c -rLL=${WIDTH}n)
endif()
execute_process(COMMAND ${render} ${PAGE} COMMAND ${COL} -bx OUTPUT_VARIABLE text
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR text STREQUAL "")
  message(FATAL_ERROR "${render} ${PAGE} failed: ${status}")
endif()
foreach(whole [["Trovato: "]] [["Non trovato"]] [["rubrica: errore di scrittura"]] "rubrica | head -n1")
  string(FIND "${text}" "${whole}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${RENDERER} at ${WIDTH} columns does not render ${whole} whole:\n${text}")
  endif()
endforeach()
# One line per list item: the characters CMake's lists treat specially become plain ones first.
string(REGEX REPLACE "[][;\\]" "_" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
foreach(line IN LISTS lines)
  if(line MATCHES "RUBRICA\\(1\\)")
    continue()
  endif()
  string(REGEX REPLACE "^ +([0-9] +)?" "" sentence "${line}")
  if(sentence MATCHES "[^ ]   +[^ ]")
    message(FATAL_ERROR "${RENDERER} at ${WIDTH} columns leaves a hole in: ${line}")
  endif()
endforeach()
