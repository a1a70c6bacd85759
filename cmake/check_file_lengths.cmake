# Fails when a source file under src/ (tests left out) is over 600 lines: a
# file that long holds more than one thing and is split by what each part
# does. Run by ctest as
#   cmake -DSOURCE_DIR=<src> -P check_file_lengths.cmake
set(longest 600)
# Files still over the limit, each with why (none now); one that comes under
# it is taken off the list, so that it cannot grow back unnoticed.
#   <path below src/>: <why it is one piece still>
set(known_long "")

set(found "")
set(checked 0)
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(FILTER files EXCLUDE REGEX "_test\\.cpp$")
foreach(file IN LISTS files)
  math(EXPR checked "${checked} + 1")
  file(READ "${SOURCE_DIR}/${file}" text)
  # Line feeds, not file(STRINGS), which passes over empty lines.
  string(REGEX REPLACE "[^\n]" "" feeds "${text}")
  string(LENGTH "${feeds}" lines)
  list(FIND known_long "${file}" known)
  if(lines GREATER longest AND known EQUAL -1)
    string(APPEND found "\n  ${file}: ${lines} lines")
  elseif(NOT lines GREATER longest AND NOT known EQUAL -1)
    string(APPEND found "\n  ${file}: ${lines} lines now; take it off the list of known long files")
  endif()
endforeach()
foreach(file IN LISTS known_long)
  if(NOT EXISTS "${SOURCE_DIR}/${file}")
    string(APPEND found "\n  ${file}: gone; take it off the list of known long files")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "Source files over ${longest} lines:${found}")
endif()
message(STATUS "${checked} files checked")
