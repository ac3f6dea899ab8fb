# wabrin_module(NAME DIR dir DEPS ...): a static library of every .cpp file in
# one folder (not its subfolders), linked to the modules it depends on. The
# dependency lists are the project's layering, so keep them one-way:
# common <- console, video <- kavrin <- vorne <- demo.
function(wabrin_module name)
  cmake_parse_arguments(M "NO_GLOB" "" "DEPS;SOURCES" ${ARGN})
  set(srcs "")
  if(NOT M_NO_GLOB)
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  list(APPEND srcs ${M_SOURCES})
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC wabrin_options ${M_DEPS})
  # Every module can go into the shared library (libvorne/), which exports
  # only its own entries; hidden symbols also keep position-independent code
  # as fast as the programs' own.
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
