# cmake -DMANIFEST=file [-DSTAMP=file] -P CheckLayering.cmake
#
# The manifest names MODULE, the source ROOT, the modules it may use
# (ALLOWED), which module owns which folder or file (OWNERS, "path=module";
# the longest path that holds a file wins) and the FILES to read. Every
# `#include "path"` whose path is a file of the tree must belong to an
# allowed module; every offence is reported and the check fails. A quoted
# path outside the tree is not ours to judge. The module's own SOURCES must
# not lie in what another module claims: that one would not read them, and
# neither would this.
cmake_minimum_required(VERSION 3.25)
include(${MANIFEST})
string(REPLACE ";" ", " allowed_text "${ALLOWED}")

function(owner_of path result)
  set(best "")
  set(best_length 0)
  foreach(entry ${OWNERS})
    string(FIND "${entry}" "=" at REVERSE)
    string(SUBSTRING "${entry}" 0 ${at} folder)
    math(EXPR after "${at} + 1")
    string(SUBSTRING "${entry}" ${after} -1 module)
    string(LENGTH "${folder}" length)
    string(FIND "${path}" "${folder}/" start)
    if((start EQUAL 0 OR path STREQUAL folder) AND length GREATER best_length)
      set(best ${module})
      set(best_length ${length})
    endif()
  endforeach()
  set(${result} "${best}" PARENT_SCOPE)
endfunction()

set(offences "")
foreach(file ${SOURCES})
  owner_of(${file} holder)
  if(NOT holder STREQUAL MODULE AND NOT holder STREQUAL "")
    file(RELATIVE_PATH shown ${ROOT} ${file})
    string(APPEND offences
      "  ${shown} is built into ${MODULE} but lies in what ${holder} owns; claim it in the DIRS of ${MODULE}\n")
  endif()
endforeach()
foreach(file ${FILES})
  # A header below the module's folders that a closer claim gives to another
  # module is that one's to check.
  owner_of(${file} holder)
  if(NOT holder STREQUAL MODULE AND NOT holder STREQUAL "")
    continue()
  endif()
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  file(RELATIVE_PATH shown ${ROOT} ${file})
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    if(NOT EXISTS ${ROOT}/${included})
      continue()
    endif()
    owner_of(${ROOT}/${included} owner)
    if(owner STREQUAL "")
      string(APPEND offences
        "  ${shown} includes ${included}, which belongs to no module ${MODULE} may use\n")
    elseif(NOT owner IN_LIST ALLOWED)
      string(APPEND offences
        "  ${shown} includes ${included} of module ${owner}; ${MODULE} may use only ${allowed_text}\n")
    endif()
  endforeach()
endforeach()

if(offences)
  message(FATAL_ERROR "Include against the layering in module ${MODULE}:\n${offences}"
    "Keep the order common <- console, video <- kavrin <- vorne <- demo, or change the "
    "module's DEPS in its CMakeLists.txt if the new edge is meant.")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
