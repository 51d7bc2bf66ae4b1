# Fails when a file under src/ includes a header of a higher layer, or of another folder of its
# own layer, or of a platform library from below the layer that links it. Run as a test:
# cmake -DSOURCE_DIR=<absolute path of src> -P CheckLayers.cmake
set(LAYERS
  platform 0
  platform/chart 1
  platform/kr4107 1
  platform/workbook 1
  state 2
  files 3
  core/settings 4
  core/device 5
  core/acquisition 6
  mainwindow 7
  mainwindow/chart 8
  mainwindow/tools 9
  mainwindow/commands 10
  mainwindow/window 11
  history 12
  irradiance 12
  colour 12
  modes 12
  service 12)

# The platform libraries with the layer whose library links them (src/CMakeLists.txt): only that
# layer and those above it include them.
set(LINKED_FROM
  platform/chart mainwindow/chart
  platform/kr4107 state
  platform/workbook files)

# The layer folder a path under src/ belongs to (the longest that starts it) and its rank.
function(layer_of path out_folder out_rank)
  set(best "")
  set(best_rank -1)
  list(LENGTH LAYERS count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET LAYERS ${i} folder)
    list(GET LAYERS ${j} rank)
    string(LENGTH "${folder}" len)
    string(LENGTH "${best}" best_len)
    if(path MATCHES "^${folder}/" AND len GREATER best_len)
      set(best "${folder}")
      set(best_rank ${rank})
    endif()
  endforeach()
  set(${out_folder} "${best}" PARENT_SCOPE)
  set(${out_rank} ${best_rank} PARENT_SCOPE)
endfunction()

# The layer that links a platform library of LINKED_FROM and its rank; -1 for any other folder.
function(linked_from folder out_linker out_rank)
  set(linker "")
  set(rank -1)
  list(LENGTH LINKED_FROM count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    list(GET LINKED_FROM ${i} library)
    if(library STREQUAL folder)
      math(EXPR j "${i} + 1")
      list(GET LINKED_FROM ${j} linker)
      layer_of("${linker}/" ignored rank)
    endif()
  endforeach()
  set(${out_linker} "${linker}" PARENT_SCOPE)
  set(${out_rank} ${rank} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
if(NOT files)
  message(FATAL_ERROR "No sources under ${SOURCE_DIR}")
endif()
set(errors "")
foreach(file ${files})
  layer_of("${file}" own own_rank)
  if(own_rank LESS 0)
    string(APPEND errors "${file}: in no layer folder\n")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^#include \"[^\"]+\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    layer_of("${header}" folder rank)
    if(rank LESS 0)
      continue()  # not a project header
    endif()
    if(folder STREQUAL own)
      continue()
    endif()
    linked_from("${folder}" linker linker_rank)
    if(NOT rank LESS own_rank)
      string(APPEND errors "${file} (${own}) includes ${header} (${folder})\n")
    elseif(own_rank LESS linker_rank)
      string(APPEND errors "${file} (${own}) includes ${header} (${folder}, linked from ${linker} up)\n")
    endif()
  endforeach()
endforeach()
if(errors)
  message(FATAL_ERROR "Includes against the layer order:\n${errors}")
endif()
