# Checks that a program (an archive's, or a Debian package's) is for the processor it is named
# for, as its header says: an ELF program's class, byte order, machine and, where the ABI has
# variants, its flags and the oldest processor it was built for (ARM's build attributes); a
# Windows program's format and architecture. A native run or a lenient emulator proves
# none of this.
# Usage: cmake -D TOOL=<readelf or objdump> -D FORMAT=<ELF or PE> -D PROCESSOR=... -D PROGRAM=...
#              -P processor.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{LC_ALL} C)
# Each processor's header, as readelf -h -A (ELF) or objdump -f (PE) prints it.
set(ELF_x86_64 "Class: ELF64" "Data: 2's complement, little endian" "Machine: Advanced Micro Devices X86-64")
set(ELF_aarch64 "Class: ELF64" "Data: 2's complement, little endian" "Machine: AArch64")
set(ELF_s390x "Class: ELF64" "Data: 2's complement, big endian" "Machine: IBM S/390")
set(ELF_i686 "Class: ELF32" "Data: 2's complement, little endian" "Machine: Intel 80386")
set(ELF_armv6 "Class: ELF32" "Data: 2's complement, little endian" "Machine: ARM"
    "Flags: 0x5000200, Version5 EABI, soft-float ABI" "Tag_CPU_arch: v5TE")
set(ELF_armv7 "Class: ELF32" "Data: 2's complement, little endian" "Machine: ARM"
    "Flags: 0x5000400, Version5 EABI, hard-float ABI" "Tag_CPU_arch: v7")
set(ELF_mips64el "Class: ELF64" "Data: 2's complement, little endian" "Machine: MIPS R3000"
    "Flags: 0x80000007, noreorder, pic, cpic, mips64r2")
set(ELF_mipsel "Class: ELF32" "Data: 2's complement, little endian" "Machine: MIPS R3000"
    "Flags: 0x70001007, noreorder, pic, cpic, o32, mips32r2")
set(ELF_ppc64le "Class: ELF64" "Data: 2's complement, little endian" "Machine: PowerPC64"
    "Flags: 0x2, abiv2")
set(ELF_riscv64 "Class: ELF64" "Data: 2's complement, little endian" "Machine: RISC-V"
    "Flags: 0x5, RVC, double-float ABI")
set(PE_x86_64 "file format pei-x86-64" "architecture: i386:x86-64,")
set(PE_i686 "file format pei-i386" "architecture: i386,")
if(FORMAT STREQUAL "ELF")
  execute_process(COMMAND ${TOOL} --file-header --arch-specific ${PROGRAM} OUTPUT_VARIABLE header
                  RESULT_VARIABLE status)
else()
  execute_process(COMMAND ${TOOL} --file-headers ${PROGRAM} OUTPUT_VARIABLE header RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} cannot read ${PROGRAM}: ${status}")
endif()
string(REGEX REPLACE "[ \t]+" " " header "${header}")
if(NOT DEFINED ${FORMAT}_${PROCESSOR})
  message(FATAL_ERROR "no ${FORMAT} header is known for ${PROCESSOR}: add a line\n"
                      "set(${FORMAT}_${PROCESSOR} \"...\")\nto ${CMAKE_CURRENT_LIST_FILE} with the "
                      "lines of the header below that say what the processor is (for ELF, its "
                      "class, data and machine, and its flags where the ABI has variants), once "
                      "you have checked that they are right:\n${header}")
endif()
foreach(line IN LISTS ${FORMAT}_${PROCESSOR})
  string(FIND "${header}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} is not a ${PROCESSOR} program: its header lacks \"${line}\":\n${header}")
  endif()
endforeach()
