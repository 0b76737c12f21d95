# Prints what CMakePresets.json says of each workflow preset in words, a line each, the fields
# tab-separated: its name, its displayName and its configure preset's description. .ci/presets.sh
# checks them against what the presets set.
# Usage: cmake -P .ci/preset_texts.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json json)
string(JSON configures LENGTH "${json}" configurePresets)
math(EXPR last "${configures} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" configurePresets ${i} name)
  string(JSON description ERROR_VARIABLE none GET "${json}" configurePresets ${i} description)
  set(description_${name} "${description}")
endforeach()
string(JSON workflows LENGTH "${json}" workflowPresets)
math(EXPR last "${workflows} - 1")
set(lines "")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" workflowPresets ${i} name)
  string(JSON display ERROR_VARIABLE none GET "${json}" workflowPresets ${i} displayName)
  string(APPEND lines "${name}\t${display}\t${description_${name}}\n")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${lines}")
