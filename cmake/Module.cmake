# wabrin_module(NAME [DIRS dir ...] DEPS ... [SOURCES ...] [NO_GLOB]): a static
# library of every .cpp file in one folder (not its subfolders), linked to
# the modules it depends on. The dependency lists are the project's
# layering, so keep them one-way: common <- console, video <- kavrin <-
# vorne <- demo.
#
# A module owns the files below its DIRS (folders or single headers; its
# own folder when none are given) that no other module claims more closely.
# Its sources and its headers there may include only its own files and
# those of the modules it depends on, directly or through them;
# wabrin_check_layering() makes the build check that
# (cmake/CheckLayering.cmake).
function(wabrin_module name)
  cmake_parse_arguments(M "NO_GLOB" "" "DEPS;SOURCES;DIRS" ${ARGN})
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

  if(NOT M_DIRS)
    set(M_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set_property(GLOBAL APPEND PROPERTY WABRIN_MODULES ${name})
  set_property(GLOBAL PROPERTY WABRIN_MODULE_${name}_DIRS ${M_DIRS})
  set_property(GLOBAL PROPERTY WABRIN_MODULE_${name}_DEPS ${M_DEPS})
  set_property(GLOBAL PROPERTY WABRIN_MODULE_${name}_SOURCES ${srcs})
endfunction()

# wabrin_program(NAME SOURCES...): a program people run, built into bin/.
function(wabrin_program name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${WABRIN_PROGRAM_DIR})
endfunction()
