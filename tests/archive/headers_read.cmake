# Checks, from the compiler's dependency file of an object, that its compile read no header of
# the installed C library: no file of an installed libc6-dev* or linux-libc-dev* package (the
# build machine's own, or a cross compiler's), as dpkg lists them.
# Usage: cmake -D DEPFILE=<object.o.d> -P headers_read.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)
if(NOT EXISTS ${DEPFILE})
  message(FATAL_ERROR "${DEPFILE} is not there: the compiler wrote no dependency file")
endif()
execute_process(COMMAND dpkg-query --show "--showformat=\${db:Status-Abbrev} \${Package}\\n"
                        "libc6-dev*" "linux-libc-dev*"
                OUTPUT_VARIABLE known RESULT_VARIABLE status)
string(REGEX MATCHALL "ii  [^\n]+" installed "${known}")
list(TRANSFORM installed REPLACE "^ii  " "")
if(NOT status EQUAL 0 OR NOT installed)
  message(FATAL_ERROR "dpkg knows no installed C library (libc6-dev*, linux-libc-dev*)")
endif()
execute_process(COMMAND dpkg-query --listfiles ${installed} OUTPUT_VARIABLE listed)
string(REGEX MATCHALL "[^\n]+\\.h" libc_headers "${listed}")

# The dependency file: "OBJECT: FILE FILE \" over many lines.
file(READ ${DEPFILE} text)
string(REGEX REPLACE "^[^:]*: " "" text "${text}")
string(REGEX REPLACE "\\\\\n" " " text "${text}")
string(REGEX MATCHALL "[^ \n]+" read_files "${text}")
if(NOT read_files MATCHES "/stdlib\\.h")
  message(FATAL_ERROR "${DEPFILE} names no C library header at all: ${read_files}")
endif()
set(found "")
foreach(file IN LISTS read_files)
  get_filename_component(real ${file} REALPATH)
  if(file IN_LIST libc_headers OR real IN_LIST libc_headers)
    list(APPEND found ${real})
  endif()
endforeach()
if(found)
  list(REMOVE_DUPLICATES found)
  list(LENGTH found count)
  string(REPLACE ";" "\n  " found "${found}")
  message(FATAL_ERROR "the compile read ${count} headers of the installed C library (${installed}):\n  ${found}")
endif()
