# Reads the linker map of rubrica and asks dpkg which Debian packages the code linked into the
# program came from, and which made it. Writes, for the install, each of those runtimes' Debian
# copyright file, the common licences they refer to and a list of the bundled components with
# their versions and licences (BUNDLED.md); from the same data, BILL, the draft of the archive's
# CycloneDX bill of materials that cmake/repack.cmake completes; and, for the release's buildinfo, every
# package and its version. When the C library itself (libc.a) is linked in, STATIC_LIBC names its
# package, version and source package, for the release to carry that source; otherwise the file
# is removed. A file under SYSROOT comes from one of the Debian packages (.deb files) in DEBS,
# unpacked there, downloaded from SUITE, whose InRelease file is kept with them; an installed
# package is of MACHINE_SUITE, this machine's Debian release.
# Usage: cmake -D MAP=... -D COMPILER=... -D LINKER=<the linker that links> -D STRIP=... -D NOTICES=<dir>
#              -D PACKAGES=<file> -D STATIC_LIBC=<file> -D BILL=<file> -D VERSION=<rubrica's>
#              -D MACHINE_SUITE=... [-D SYSROOT=<dir> -D DEBS=<dir> -D SUITE=...] -P notices.cmake
cmake_minimum_required(VERSION 3.25)

# Each runtime's licence, by Debian source package, as an SPDX expression (a note may follow in
# parentheses): a new runtime must be added here first. Archive.Notices checks each name against
# the copyright file the row points to (tests/archive/notices_shipped.cmake).
set(licence_glibc "LGPL-2.1-or-later")
set(licence_gcc-12 "GPL-3.0-or-later WITH GCC-exception-3.1")
set(licence_gcc-12-cross "GPL-3.0-or-later WITH GCC-exception-3.1")
set(licence_gcc-12-cross-ports "GPL-3.0-or-later WITH GCC-exception-3.1")
set(licence_gcc-mingw-w64 "GPL-3.0-or-later WITH GCC-exception-3.1")
set(licence_mingw-w64
    "ZPL-2.1 AND LicenseRef-Public-Domain AND MIT AND BSD-3-Clause (winpthreads under MIT)")

set(ENV{LC_ALL} C)
set(debs "")
if(SYSROOT)
  file(GLOB debs ${DEBS}/*.deb)
endif()

# owners(RESULT FILE...): the Debian packages that own the files, each once, sorted: an installed
# package by its name, an unpacked one by its .deb file.
function(owners result)
  set(paths "")
  set(packages "")
  foreach(file IN LISTS ARGN)
    get_filename_component(real ${file} REALPATH)
    string(FIND "${real}" "${SYSROOT}/" at)
    if(NOT SYSROOT OR NOT at EQUAL 0)
      list(APPEND paths ${real})
      continue()
    endif()
    string(REPLACE "${SYSROOT}/" "./" inside "${real}")
    set(owner "")
    foreach(deb IN LISTS debs)
      execute_process(COMMAND dpkg-deb --contents ${deb} OUTPUT_VARIABLE contents)
      string(FIND "${contents}" " ${inside}\n" at)
      if(at GREATER -1)
        set(owner ${deb})
      endif()
    endforeach()
    if(NOT owner)
      message(FATAL_ERROR "the linker read ${real}, and no package in ${DEBS} holds it: the C library's "
                          "download is incomplete; configure this tree again from scratch (rm -r the build tree)")
    endif()
    list(APPEND packages ${owner})
  endforeach()
  if(paths)
    execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../tools/debian.sh debian_owners ${paths}
                    OUTPUT_VARIABLE lines RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg does not know where some of these come from: ${paths}. The notices need "
                          "each file the linker read to be of an installed Debian package: build the "
                          "release in its Debian root (bash release/make.sh), not with files of your own")
    endif()
    string(REGEX MATCHALL "[^\n]+" lines "${lines}")
    list(APPEND packages ${lines})
  endif()
  list(REMOVE_DUPLICATES packages)
  list(SORT packages)
  set(${result} ${packages} PARENT_SCOPE)
endfunction()

# show(RESULT PACKAGE FORMAT): dpkg's fields of an installed package or a .deb file, in FORMAT.
function(show result package format)
  if(package MATCHES "\\.deb$")
    execute_process(COMMAND dpkg-deb --show "--showformat=${format}" ${package} OUTPUT_VARIABLE text)
  else()
    execute_process(COMMAND dpkg-query --show "--showformat=${format}" ${package} OUTPUT_VARIABLE text)
  endif()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# What the linker read: the runtimes' objects and libraries, each by its absolute path; rubrica's
# own objects (relative to the build) and the linker's own stubs are not Debian's. GNU ld's map
# names each file on a LOAD line; lld's names it, or an archive's member, before each input
# section: "   VMA   LMA  Size Align   FILE:(SECTION)" or "ARCHIVE(MEMBER):(SECTION)".
file(STRINGS ${MAP} loaded REGEX "^LOAD ")
if(loaded)
  list(TRANSFORM loaded REPLACE "^LOAD " "")
else()
  file(STRINGS ${MAP} loaded REGEX "^ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9]+ +[^ ].*:\\(")
  list(TRANSFORM loaded REPLACE "^ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9]+ +" "")
  list(TRANSFORM loaded REPLACE "(\\([^()]*\\))?:\\(.*$" "")
  list(REMOVE_DUPLICATES loaded)
endif()
if(NOT loaded)
  message(FATAL_ERROR "${MAP} names no file the linker read")
endif()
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
# A build given a downloaded C library links none of the installed one's.
foreach(package IN LISTS runtimes)
  if(SYSROOT AND package MATCHES "^libc6-dev")
    message(FATAL_ERROR "rubrica links files of the installed ${package}, though its C library is the one "
                        "unpacked in ${SYSROOT}: ${bundled}")
  endif()
endforeach()

# The compiler's own programs, asked of the compiler, with strip and the linker that linked.
set(tools ${COMPILER} ${LINKER} ${STRIP})
foreach(program cc1plus as)
  execute_process(COMMAND ${COMPILER} -print-prog-name=${program} OUTPUT_VARIABLE path
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${path}")
    list(APPEND tools ${path})
  endif()
endforeach()
owners(linker ${LINKER})
owners(makers ${tools})

# debian_release(RESULT SUITE FILE...): the major version of the Debian release SUITE names, as
# the first of its Release files gives it (Version: 12.8).
function(debian_release result suite)
  set(version "")
  if(ARGN)
    list(GET ARGN 0 release_file)
    file(STRINGS ${release_file} version REGEX "^Version: [0-9]+" LIMIT_COUNT 1)
  endif()
  if(NOT version MATCHES "^Version: ([0-9]+)")
    message(FATAL_ERROR "no Release file of Debian ${suite} that gives its version is here "
                        "(${ARGN}): apt's lists are needed (apt-get update)")
  endif()
  set(${result} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# purl(RESULT NAME VERSION ARCHITECTURE RELEASE): the package URL of a Debian package, its name
# and version percent-encoded as package URLs write them (+ is %2B, : is %3A).
function(purl result name version architecture release)
  foreach(part name version)
    string(REPLACE "+" "%2B" ${part} "${${part}}")
    string(REPLACE ":" "%3A" ${part} "${${part}}")
  endforeach()
  set(${result} "pkg:deb/debian/${name}@${version}?arch=${architecture}&distro=debian-${release}"
      PARENT_SCOPE)
endfunction()

# debian_component(RESULT NAME VERSION URL): a Debian package's component of the bill, Debian its
# supplier, referred to in the bill by its package URL, which is unique in it.
function(debian_component result name version url)
  set(json "{}")
  string(JSON json SET "${json}" type "\"library\"")
  string(JSON json SET "${json}" bom-ref "\"${url}\"")
  string(JSON json SET "${json}" supplier "{\"name\": \"Debian\"}")
  string(JSON json SET "${json}" name "\"${name}\"")
  string(JSON json SET "${json}" version "\"${version}\"")
  string(JSON json SET "${json}" purl "\"${url}\"")
  set(${result} "${json}" PARENT_SCOPE)
endfunction()

# binary_component(RESULT NAME VERSION ARCHITECTURE RELEASE SUITE): a binary package's component
# of the bill, with the Debian suite it came from, which the watch asks.
function(binary_component result name version architecture release suite)
  purl(url ${name} ${version} ${architecture} ${release})
  debian_component(json ${name} ${version} ${url})
  string(JSON json SET "${json}" properties
         "[{\"name\": \"rubrica:debian-suite\", \"value\": \"${suite}\"}]")
  set(${result} "${json}" PARENT_SCOPE)
endfunction()

# source_component(RESULT NAME VERSION RELEASE): a Debian source package's component, with its
# licence, SPDX's expression without the table's note.
function(source_component result name version release)
  purl(url ${name} ${version} source ${release})
  string(REGEX REPLACE " \\(.*\\)$" "" licence "${licence_${name}}")
  debian_component(json ${name} ${version} ${url})
  string(JSON json SET "${json}" licenses "[{\"expression\": \"${licence}\"}]")
  set(${result} "${json}" PARENT_SCOPE)
endfunction()

set(machine_suite ${MACHINE_SUITE})
if(NOT machine_suite)
  message(FATAL_ERROR "MACHINE_SUITE is empty: the notices need this machine's Debian release, of which "
                      "the installed packages are (release/release.cmake passes it)")
endif()

# A fallback's C library (tools/debian.sh's debian_libc): the Debian release the rule asked for
# was not served, and the fixes the one linked lacks, by their changelog items and CVEs.
set(wanted "")
set(lacked "")
if(DEBS AND EXISTS ${DEBS}/wanted)
  file(STRINGS ${DEBS}/wanted wanted)
  file(READ ${DEBS}/lacks lacks)
  string(REGEX REPLACE "\n+$" "" lacks "${lacks}")
  string(REGEX MATCHALL "CVE-[0-9]+-[0-9]+" lacked "${lacks}")
  list(REMOVE_DUPLICATES lacked)
  string(REPLACE ";" " " lacked "${lacked}")
endif()

file(REMOVE_RECURSE ${NOTICES})
set(list "# Bundled in rubrica\n\nThe program in this archive contains code of these components,\n")
string(APPEND list "linked in when it was built. Their copyright notices and licences are in\n")
string(APPEND list "`copyright/`, as Debian ships them, and the licence texts those refer to in\n")
string(APPEND list "`common-licenses/`.\n\n")
string(APPEND list "| Debian package | Version | Licence | Notice |\n|---|---|---|---|\n")
set(sources "")
foreach(package IN LISTS runtimes)
  show(fields ${package} "\${source:Package};\${Version};\${Package};\${source:Version};\${Architecture};\${Built-Using}")
  list(GET fields 0 source)
  list(GET fields 1 version)
  list(GET fields 2 name)
  list(GET fields 3 source_version)
  list(GET fields 4 architecture)
  list(GET fields 5 built_using)
  # The bill's data, by source package: a downloaded package came from SUITE; an installed one
  # from the build machine's own release, whose Release file its apt lists hold.
  if(package MATCHES "\\.deb$")
    debian_release(release ${SUITE} ${DEBS}/InRelease)
    set(suite ${SUITE})
  else()
    file(GLOB release_files /var/lib/apt/lists/*_dists_${machine_suite}_InRelease
         /var/lib/apt/lists/*_dists_${machine_suite}_Release)
    debian_release(release ${machine_suite} ${release_files})
    set(suite ${machine_suite})
  endif()
  if(NOT source IN_LIST sources)
    list(APPEND sources ${source})
    set(version_${source} ${source_version})
    set(release_${source} ${release})
    set(binaries_${source} "")
    set(built_using_${source} "${built_using}")
  endif()
  binary_component(binary ${name} ${version} ${architecture} ${release} ${suite})
  if(name STREQUAL "libc6-dev" AND lacked)
    string(JSON binary SET "${binary}" properties 1 "{\"name\": \"rubrica:debian-lacks\", \"value\": \"${lacked}\"}")
  endif()
  list(APPEND binaries_${source} "${binary}")
  if(NOT DEFINED licence_${source})
    message(FATAL_ERROR "${package} (source ${source}) is linked into rubrica, and its licence is not "
                        "in ${CMAKE_CURRENT_LIST_FILE}: add\nset(licence_${source} \"SPDX-EXPRESSION\")\n"
                        "beside the others, as its copyright file says it; the archive's tests check "
                        "each name against that file (tests/archive/notices_shipped.cmake)")
  endif()
  string(APPEND list "| ${name} | ${version} | ${licence_${source}} | `copyright/${source}` |\n")
  if(EXISTS ${NOTICES}/copyright/${source})
    continue()
  endif()
  set(doc /usr/share/doc/${name})
  if(package MATCHES "\\.deb$")
    set(doc ${SYSROOT}${doc})
  endif()
  file(READ ${doc}/copyright copyright)
  file(WRITE ${NOTICES}/copyright/${source} "${copyright}")
  string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9]" referred "${copyright}")
  foreach(text IN LISTS referred)
    get_filename_component(text_name ${text} NAME)
    if(NOT EXISTS ${text})
      message(FATAL_ERROR "${doc}/copyright refers to ${text}, which is not here")
    endif()
    configure_file(${text} ${NOTICES}/common-licenses/${text_name} COPYONLY)
  endforeach()
endforeach()
if(wanted)
  string(APPEND list "\n## Fixes the C library lacks\n\nDebian ${SUITE} no longer patches its C library for this "
         "processor, and Debian ${wanted}'s, which does, could not be had when this program was built: it "
         "bundles Debian ${SUITE}'s newest for this processor, which lacks these fixes of the newest for "
         "the others (${lacked}):\n\n```\n${lacks}\n```\n")
endif()
file(WRITE ${NOTICES}/BUNDLED.md "${list}")

# The bill of materials, all but what only the packed archive knows (the program's hash, the time
# and the serial number, which repack.cmake adds): a component per Debian source package whose
# code is in the program, with its binary packages; and each source package one of them is a
# rebuild of (Built-Using: a cross or MinGW runtime of gcc-12's), top-level too, as scanners match
# those, and named as the rebuild's ancestor. Every component but the pedigree's copies has a
# reference (bom-ref, its package URL): the copy describes the original, whose reference is the
# top-level one's. The graph: the program depends on every top-level component, whose code it
# links, the originals included; nothing else depends on anything (a source package's binary
# packages are its parts, nested, not what it needs), so each of them has an empty dependsOn.
set(components "")
set(originals "")
set(top_refs "")
set(refs "")
foreach(source IN LISTS sources)
  source_component(component ${source} ${version_${source}} ${release_${source}})
  string(JSON ref GET "${component}" bom-ref)
  list(APPEND top_refs "\"${ref}\"")
  list(APPEND refs ${ref})
  foreach(binary IN LISTS binaries_${source})
    string(JSON ref GET "${binary}" bom-ref)
    list(APPEND refs ${ref})
  endforeach()
  string(REPLACE ";" "," binaries "${binaries_${source}}")
  string(JSON component SET "${component}" components "[${binaries}]")
  set(ancestors "")
  string(REGEX MATCHALL "[^ ,]+ \\(= [^)]+\\)" built_from "${built_using_${source}}")
  foreach(original IN LISTS built_from)
    string(REGEX REPLACE " \\(= ([^)]+)\\)" ";\\1" original "${original}")
    list(GET original 0 original_name)
    list(GET original 1 original_version)
    if(NOT DEFINED licence_${original_name})
      message(FATAL_ERROR "${source} is a rebuild of ${original_name}, whose licence is not in "
                          "${CMAKE_CURRENT_LIST_FILE}: add\nset(licence_${original_name} \"SPDX-EXPRESSION\")")
    endif()
    source_component(original ${original_name} ${original_version} ${release_${source}})
    string(JSON ancestor REMOVE "${original}" bom-ref)
    list(APPEND ancestors "${ancestor}")
    if(NOT "${original_name}@${original_version}" IN_LIST originals AND
       NOT (original_name IN_LIST sources AND version_${original_name} STREQUAL original_version))
      list(APPEND originals "${original_name}@${original_version}")
      list(APPEND components "${original}")
      string(JSON ref GET "${original}" bom-ref)
      list(APPEND top_refs "\"${ref}\"")
      list(APPEND refs ${ref})
    endif()
  endforeach()
  if(ancestors)
    string(REPLACE ";" "," ancestors "${ancestors}")
    string(JSON component SET "${component}" pedigree "{\"ancestors\": [${ancestors}]}")
  endif()
  list(APPEND components "${component}")
endforeach()
string(REPLACE ";" "," components "${components}")
set(subject pkg:generic/rubrica@${VERSION})
string(REPLACE ";" "," top_refs "${top_refs}")
set(dependencies "{\"ref\": \"${subject}\", \"dependsOn\": [${top_refs}]}")
foreach(ref IN LISTS refs)
  string(APPEND dependencies ", {\"ref\": \"${ref}\", \"dependsOn\": []}")
endforeach()
# Who: the project supplies the program and made the bill, by its name until its owner gives
# theirs; Debian supplies the rest. What wrote the bill: these scripts, and the CMake that ran them.
set(project "{\"name\": \"rubrica\"}")
set(tools "{\"type\": \"application\", \"name\": \"rubrica-release\", \"version\": \"${VERSION}\", \"description\": \"the scripts of rubrica's release, which write its bills\"}")
string(APPEND tools ", {\"type\": \"application\", \"name\": \"cmake\", \"version\": \"${CMAKE_VERSION}\"}")
set(bill "{}")
string(JSON bill SET "${bill}" "$schema" "\"http://cyclonedx.org/schema/bom-1.6.schema.json\"")
string(JSON bill SET "${bill}" bomFormat "\"CycloneDX\"")
string(JSON bill SET "${bill}" specVersion "\"1.6\"")
string(JSON bill SET "${bill}" version 1)
string(JSON bill SET "${bill}" metadata "{}")
string(JSON bill SET "${bill}" metadata tools "{\"components\": [${tools}]}")
string(JSON bill SET "${bill}" metadata component
       "{\"type\": \"application\", \"bom-ref\": \"${subject}\", \"supplier\": ${project}, \"name\": \"rubrica\", \"version\": \"${VERSION}\", \"purl\": \"${subject}\"}")
string(JSON bill SET "${bill}" metadata manufacturer "${project}")
string(JSON bill SET "${bill}" components "[${components}]")
string(JSON bill SET "${bill}" dependencies "[${dependencies}]")
file(WRITE ${BILL} "${bill}\n")

file(REMOVE ${STATIC_LIBC})
foreach(file IN LISTS bundled)
  if(file MATCHES "/libc\\.a$")
    owners(libc ${file})
    show(line ${libc} "\${Package} \${Version} \${source:Package}")
    file(WRITE ${STATIC_LIBC} "${line}\n")
  endif()
endforeach()

# The buildinfo's fields for this archive, each package on a line of its own as a Debian
# .buildinfo lists them: the installed ones, from the build machine's Debian release; the
# downloaded ones (of another architecture), from SUITE; and the one that linked.
set(all ${libraries} ${makers})
list(REMOVE_DUPLICATES all)
list(SORT all)
set(installed "")
set(downloaded "")
foreach(package IN LISTS all)
  if(package MATCHES "\\.deb$")
    show(line ${package} "\${Package}:\${Architecture} (= \${Version})")
    string(APPEND downloaded "\n ${line},")
  else()
    show(line ${package} "\${Package} (= \${Version})")
    string(APPEND installed "\n ${line},")
  endif()
endforeach()
string(REGEX REPLACE ",$" "" fields "Installed-Build-Depends:${installed}")
if(downloaded)
  string(REGEX REPLACE ",$" "" downloaded "${downloaded}")
  string(APPEND fields "\nDownloaded-Build-Depends:${downloaded}\nDownloaded-From: Debian ${SUITE}")
endif()
show(line ${linker} "\${Package} (= \${Version})")
string(APPEND fields "\nLinked-By: ${line}\n")
file(WRITE ${PACKAGES} "${fields}")
