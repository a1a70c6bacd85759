# SPDX-License-Identifier: GPL-2.0-or-later
# Fails when a source file of a layer includes a header of a layer above it or
# beside it. Tests are left out: they may use every layer. Run by ctest as
#   cmake -DSOURCE_DIR=<src> -P check_layer_includes.cmake
# tarneler's folders are layers of their own: apply under reply and adoption,
# those two beside each other, the program's own files (tarneler/*.h) above.
set(top_of_tarneler "tarneler/[A-Za-z0-9_]+\\.h")
set(forbidden_host "(common|tarnel|tarneler)/")
set(forbidden_common "(tarnel|tarneler)/")
set(forbidden_tarnel "tarneler/")
set(forbidden_tarneler "tarnel/")
set(forbidden_tarneler/apply "(tarnel/|tarneler/reply/|tarneler/adoption/|${top_of_tarneler})")
set(forbidden_tarneler/reply "(tarnel/|tarneler/adoption/|${top_of_tarneler})")
set(forbidden_tarneler/adoption "(tarnel/|tarneler/reply/|${top_of_tarneler})")

set(found "")
set(checked 0)
foreach(layer IN ITEMS host common tarnel tarneler tarneler/apply tarneler/reply tarneler/adoption)
  file(GLOB files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  list(FILTER files EXCLUDE REGEX "_test\\.cpp$")
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"${forbidden_${layer}}")
    foreach(line IN LISTS includes)
      string(APPEND found "\n  ${file}: ${line}")
    endforeach()
  endforeach()
endforeach()
# Every folder of src/ must be one of the layers above.
file(GLOB_RECURSE all RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
foreach(file IN LISTS all)
  get_filename_component(dir "${file}" DIRECTORY)
  if(NOT dir MATCHES "^(host|common|tarnel|tarneler|tarneler/apply|tarneler/reply|tarneler/adoption)$")
    string(APPEND found "\n  ${file}: in no layer")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "Includes that run up or across the layers:${found}")
endif()
message(STATUS "${checked} files checked")
