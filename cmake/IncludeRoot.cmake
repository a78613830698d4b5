# kvr_include_root(<target> <folder>...)
#
# Gives <target> an include root of its own in the build tree,
# include/<target>/, holding a symbolic link to each named source folder
# (relative to the source root) under the same relative name, and makes it
# the target's public include folder. Spellings such as "platform/Host.h"
# and "table/dbf/DBFDataSet.h" resolve for the target and whatever links
# it, and no other folder of the sources does: a room names its own folder
# and those below it, so an include that reaches upward fails to compile.
function(kvr_include_root target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(folder IN LISTS ARGN)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "kvr_include_root(${target}): no source folder ${folder}")
    endif()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
