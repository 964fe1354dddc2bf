# A layer library from the sources of its folder; a layer that has no sources yet is an
# interface library, so that its dependents link the same way before and after it grows.
function(gk_layer_library name)
  cmake_parse_arguments(GK "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(GK_SOURCES)
    add_library(${name} STATIC ${GK_SOURCES})
    target_link_libraries(${name} PUBLIC ${GK_PUBLIC} PRIVATE ${GK_PRIVATE})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${GK_PUBLIC})
  endif()
endfunction()
