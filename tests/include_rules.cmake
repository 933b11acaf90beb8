# The include rules of the source tree, checked file by file:
#   - inputs/, hydraulics/, heat_transport/, kinetics/ and output_pages/ include
#     from driver/ only driver/core/ and driver/state/;
#   - driver/state/ includes only driver/core/ and driver/state/;
#   - driver/core/ includes only driver/core/.
# Only project includes ("...") are checked; system includes (<...>) are not.
#
#   cmake [-DZV_SOURCE_DIR=DIR] -P tests/include_rules.cmake
#
# DIR is the root of the tree (default: the folder above this script). Every
# include that breaks a rule is named with its file and line; the script
# then fails.
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ZV_SOURCE_DIR)
  get_filename_component(ZV_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()
if(NOT IS_DIRECTORY "${ZV_SOURCE_DIR}/driver/core" OR NOT IS_DIRECTORY "${ZV_SOURCE_DIR}/driver/state")
  message(FATAL_ERROR "include rules: ${ZV_SOURCE_DIR} has no driver/core and driver/state")
endif()

set(subsystems inputs hydraulics heat_transport kinetics output_pages)
set(violations 0)
set(files_checked 0)

# Checks the project includes of the files under folder `dir` (relative to
# the root): an included path that matches `ruled` must also match
# `allowed`; `rule` is the text of the rule for the message.
function(check_folder dir ruled allowed rule)
  file(GLOB_RECURSE sources RELATIVE "${ZV_SOURCE_DIR}"
       "${ZV_SOURCE_DIR}/${dir}/*.h" "${ZV_SOURCE_DIR}/${dir}/*.cpp")
  list(LENGTH sources n)
  math(EXPR checked "${files_checked} + ${n}")
  set(count ${violations})
  foreach(source IN LISTS sources)
    file(READ "${ZV_SOURCE_DIR}/${source}" rest)
    string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*include[ \t]*\"[^\"\n]*\"" found "${rest}")
    set(line 1)  # the line on which `rest` starts
    foreach(directive IN LISTS found)
      # The directive's line: the line ends before it, and the one it starts with.
      string(FIND "${rest}" "${directive}" at)
      string(SUBSTRING "${rest}" 0 ${at} before)
      string(REGEX MATCHALL "\n" ends "${before}${directive}")
      list(LENGTH ends k)
      math(EXPR line "${line} + ${k}")
      string(LENGTH "${directive}" len)
      math(EXPR after "${at} + ${len}")
      string(SUBSTRING "${rest}" ${after} -1 rest)

      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\"$" "\\1" included "${directive}")
      if(included MATCHES "${ruled}" AND NOT included MATCHES "${allowed}")
        message(NOTICE "include rule broken: ${source}:${line} includes \"${included}\" (${rule})")
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
  endforeach()
  set(violations ${count} PARENT_SCOPE)
  set(files_checked ${checked} PARENT_SCOPE)
endfunction()

foreach(dir IN LISTS subsystems)
  check_folder(${dir} "^driver/" "^driver/(core|state)/"
               "${dir}/ may include from driver/ only driver/core/ and driver/state/")
endforeach()
check_folder(driver/state "." "^driver/(core|state)/"
             "driver/state/ may include only driver/core/ and driver/state/")
check_folder(driver/core "." "^driver/core/" "driver/core/ may include only driver/core/")

if(violations GREATER 0)
  message(FATAL_ERROR "include rules: ${violations} include(s) break the rules")
endif()
message(STATUS "include rules: ${files_checked} files checked, every include keeps the rules")
