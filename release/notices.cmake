# Reads the linker map of rubrica and asks dpkg which Debian packages the code linked into the
# program came from, and which made it. Writes, for the install, each of those runtimes' Debian
# copyright file, the common licences they refer to and a list of the bundled components with
# their versions and licences; and, for the release's buildinfo, every package and its version.
# When the C library itself (libc.a) is linked in, STATIC_LIBC names its package, version and
# source package, for the release to carry that source; otherwise the file is removed.
# Usage: cmake -D MAP=... -D COMPILER=... -D LINKER=... -D STRIP=... -D NOTICES=<dir>
#              -D PACKAGES=<file> -D STATIC_LIBC=<file> -P notices.cmake
cmake_minimum_required(VERSION 3.16...3.25)

# Each runtime's licence, by Debian source package: a new runtime must be added here first.
set(licence_glibc "LGPL-2.1-or-later")
set(licence_cross-toolchain-base "LGPL-2.1-or-later (the GNU C Library)")
set(licence_gcc-12 "GPL-3.0-or-later WITH GCC-exception-3.1")
set(licence_gcc-12-cross "GPL-3.0-or-later WITH GCC-exception-3.1")
set(licence_gcc-mingw-w64 "GPL-3.0-or-later WITH GCC-exception-3.1")
set(licence_mingw-w64 "ZPL-2.1, with parts public domain, MIT and BSD (winpthreads among them)")

set(ENV{LC_ALL} C)

# owners(RESULT FILE...): the Debian binary packages that own the files, each once, sorted.
function(owners result)
  set(paths "")
  foreach(file IN LISTS ARGN)
    get_filename_component(real ${file} REALPATH)
    list(APPEND paths ${real})
  endforeach()
  execute_process(COMMAND dpkg-query --search ${paths} OUTPUT_VARIABLE lines RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg does not know where some of these come from: ${paths}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${lines}")
  set(packages "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ": .*" "" owner "${line}")
    string(REPLACE ", " ";" owner "${owner}")
    list(APPEND packages ${owner})
  endforeach()
  list(REMOVE_DUPLICATES packages)
  list(SORT packages)
  set(${result} ${packages} PARENT_SCOPE)
endfunction()

# What the linker read: the runtimes' objects and libraries, each by its absolute path; rubrica's
# own objects (relative to the build) and the linker's own stubs are not Debian's.
file(STRINGS ${MAP} loaded REGEX "^LOAD ")
list(TRANSFORM loaded REPLACE "^LOAD " "")
# Shared libraries are read, not copied in.
set(linked "")
set(bundled "")
foreach(file IN LISTS loaded)
  if(IS_ABSOLUTE "${file}" AND NOT file MATCHES "/CMakeFiles/")
    list(APPEND linked ${file})
    if(NOT file MATCHES "\\.so(\\.[0-9]+)*$")
      list(APPEND bundled ${file})
    endif()
  endif()
endforeach()
owners(runtimes ${bundled})
owners(libraries ${linked})

# The compiler's own programs, asked of the compiler, with the linker and strip CMake found.
set(tools ${COMPILER} ${LINKER} ${STRIP})
foreach(program cc1plus as ld)
  execute_process(COMMAND ${COMPILER} -print-prog-name=${program} OUTPUT_VARIABLE path
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${path}")
    list(APPEND tools ${path})
  endif()
endforeach()
owners(makers ${tools})

file(REMOVE_RECURSE ${NOTICES})
set(list "# Bundled in rubrica\n\nThe program in this archive contains code of these components,\n")
string(APPEND list "linked in when it was built. Their copyright notices and licences are in\n")
string(APPEND list "`copyright/`, as Debian ships them, and the licence texts those refer to in\n")
string(APPEND list "`common-licenses/`.\n\n")
string(APPEND list "| Debian package | Version | Licence | Notice |\n|---|---|---|---|\n")
foreach(package IN LISTS runtimes)
  execute_process(COMMAND dpkg-query --show "--showformat=\${source:Package}\n\${Version}" ${package}
                  OUTPUT_VARIABLE fields OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "\n" ";" fields "${fields}")
  list(GET fields 0 source)
  list(GET fields 1 version)
  if(NOT DEFINED licence_${source})
    message(FATAL_ERROR "${package} (source ${source}) is linked into rubrica, and its licence is not "
                        "in ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  string(REGEX REPLACE ":.*" "" name ${package})
  string(APPEND list "| ${name} | ${version} | ${licence_${source}} | `copyright/${source}` |\n")
  if(EXISTS ${NOTICES}/copyright/${source})
    continue()
  endif()
  file(READ /usr/share/doc/${name}/copyright copyright)
  file(WRITE ${NOTICES}/copyright/${source} "${copyright}")
  string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9]" referred "${copyright}")
  foreach(text IN LISTS referred)
    get_filename_component(text_name ${text} NAME)
    if(NOT EXISTS ${text})
      message(FATAL_ERROR "/usr/share/doc/${name}/copyright refers to ${text}, which is not here")
    endif()
    configure_file(${text} ${NOTICES}/common-licenses/${text_name} COPYONLY)
  endforeach()
endforeach()
file(WRITE ${NOTICES}/BUNDLED.md "${list}")

file(REMOVE ${STATIC_LIBC})
foreach(file IN LISTS bundled)
  if(file MATCHES "/libc\\.a$")
    owners(libc ${file})
    execute_process(COMMAND dpkg-query --show "--showformat=\${Package} \${Version} \${source:Package}"
                            ${libc} OUTPUT_VARIABLE line)
    file(WRITE ${STATIC_LIBC} "${line}\n")
  endif()
endforeach()

# One line per package, as a Debian .buildinfo lists them.
set(lines "")
set(all ${libraries} ${makers})
list(REMOVE_DUPLICATES all)
list(SORT all)
foreach(package IN LISTS all)
  execute_process(COMMAND dpkg-query --show "--showformat=\${Package} (= \${Version})" ${package}
                  OUTPUT_VARIABLE line)
  string(APPEND lines " ${line},\n")
endforeach()
string(REGEX REPLACE ",\n$" "\n" lines "${lines}")
file(WRITE ${PACKAGES} "${lines}")
