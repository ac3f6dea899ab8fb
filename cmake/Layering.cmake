# wabrin_check_layering(): called once every module is declared. Each module
# gets a step that reads the `#include "..."` lines of its sources and of
# every header it owns, and fails the module's build when one names a file
# of a module it does not depend on, or a file of the tree that belongs to
# no module at all (tools, tests). Headers count as much as sources, so an
# edge no link would show is caught too. The step runs again whenever one
# of those files changes.
function(wabrin_check_layering)
  get_property(modules GLOBAL PROPERTY WABRIN_MODULES)
  set(owners "")
  foreach(m ${modules})
    get_property(dirs GLOBAL PROPERTY WABRIN_MODULE_${m}_DIRS)
    foreach(d ${dirs})
      list(APPEND owners "${d}=${m}")
    endforeach()
  endforeach()

  foreach(m ${modules})
    # Every module this one may use: itself and its dependencies, followed
    # through their own dependencies.
    set(allowed ${m})
    set(queue ${m})
    while(queue)
      list(POP_FRONT queue next)
      get_property(deps GLOBAL PROPERTY WABRIN_MODULE_${next}_DEPS)
      foreach(dep ${deps})
        if(dep IN_LIST modules AND NOT dep IN_LIST allowed)
          list(APPEND allowed ${dep})
          list(APPEND queue ${dep})
        endif()
      endforeach()
    endwhile()

    get_property(files GLOBAL PROPERTY WABRIN_MODULE_${m}_SOURCES)
    list(FILTER files INCLUDE REGEX "^${PROJECT_SOURCE_DIR}/")
    set(sources ${files})
    get_property(dirs GLOBAL PROPERTY WABRIN_MODULE_${m}_DIRS)
    foreach(d ${dirs})
      if(IS_DIRECTORY ${d})
        file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${d}/*.h)
        list(APPEND files ${headers})
      else()
        list(APPEND files ${d})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES files)

    set(dir ${PROJECT_BINARY_DIR}/layering)
    set(manifest ${dir}/${m}.cmake)
    file(CONFIGURE OUTPUT ${manifest} CONTENT
      "set(MODULE \"${m}\")\nset(ROOT \"${PROJECT_SOURCE_DIR}\")\nset(ALLOWED \"${allowed}\")\nset(OWNERS \"${owners}\")\nset(FILES \"${files}\")\nset(SOURCES \"${sources}\")\n")
    add_custom_command(OUTPUT ${dir}/${m}.stamp
      COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest} -DSTAMP=${dir}/${m}.stamp
              -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
      DEPENDS ${files} ${manifest} ${PROJECT_SOURCE_DIR}/cmake/CheckLayering.cmake
      COMMENT "Checking the includes of ${m} against the layering" VERBATIM)
    add_custom_target(${m}_layering DEPENDS ${dir}/${m}.stamp)
    add_dependencies(${m} ${m}_layering)
  endforeach()
endfunction()
