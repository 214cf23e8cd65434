# The folders depend on each other one way, and the build holds them to it: there is no include
# path of the whole tree for the product's libraries. Each library offers its own folder, and
# only that, to itself and to what links it, through a directory of the build tree that holds
# one link to the folder; a file that includes a folder its library does not link fails to build.
function(twx9_expose target folder)
  set(root ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
