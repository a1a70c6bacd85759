# Fails when a source file of a layer includes a header of a layer above it or
# beside it. Tests are left out: they may use every layer. Run by ctest as
#   cmake -DSOURCE_DIR=<src> -P check_layer_includes.cmake
set(forbidden_host "common|tarnel|tarneler")
set(forbidden_common "tarnel|tarneler")
set(forbidden_tarnel "tarneler")
set(forbidden_tarneler "tarnel")

set(found "")
foreach(layer IN ITEMS host common tarnel tarneler)
  file(GLOB files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  list(FILTER files EXCLUDE REGEX "_test\\.cpp$")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${forbidden_${layer}})/")
    foreach(line IN LISTS includes)
      string(APPEND found "\n  ${file}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Includes that run up or across the layers:${found}")
endif()
