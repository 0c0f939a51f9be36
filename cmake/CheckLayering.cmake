# Checks that every file of the libraries includes only headers of its own
# library or of libraries it may use, by the table the libraries declare
# (velmora_library in cmake/VelmoraLayers.cmake):
#
#   cmake -DTABLE=<layering-table.cmake> -DROOT=<source tree> -P CheckLayering.cmake
#
# "May use" is what a library names after USES, and what those may use in
# turn. Fails naming each file, the include and the rule it breaks. A file
# under a library's top folder (core/, Velmora/) that no library holds fails
# too, so a new folder cannot escape the table. Tests and benchmarks are not
# checked: they may include anything.

cmake_minimum_required(VERSION 3.25)

if(NOT TABLE OR NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DTABLE=<table> -DROOT=<source tree> -P CheckLayering.cmake")
endif()
include(${TABLE})

set(problems)
set(roots)
foreach(layer ${VELMORA_LAYERS})
  foreach(file ${VELMORA_LAYER_FILES_${layer}})
    set(owner_${file} ${layer})
    string(REGEX REPLACE "/.*" "" root "${file}")
    list(APPEND roots ${root})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES roots)

# What each library may use: its own uses and theirs, transitively.
foreach(layer ${VELMORA_LAYERS})
  set(allowed ${VELMORA_LAYER_USES_${layer}})
  set(queue ${allowed})
  while(queue)
    list(POP_FRONT queue next)
    if(NOT next IN_LIST VELMORA_LAYERS)
      list(APPEND problems "${layer}: uses ${next}, which is no library of the table")
      continue()
    endif()
    foreach(used ${VELMORA_LAYER_USES_${next}})
      if(NOT used IN_LIST allowed)
        list(APPEND allowed ${used})
        list(APPEND queue ${used})
      endif()
    endforeach()
  endwhile()
  if(layer IN_LIST allowed)
    list(APPEND problems "${layer}: uses itself through a cycle of uses")
  endif()
  set(allowed_${layer} ${allowed})
endforeach()

# Files no library holds.
foreach(root ${roots})
  file(GLOB_RECURSE present RELATIVE ${ROOT} ${ROOT}/${root}/*.h ${ROOT}/${root}/*.cpp)
  foreach(file ${present})
    if(NOT DEFINED owner_${file})
      list(APPEND problems "${file}: belongs to no library")
    endif()
  endforeach()
endforeach()

set(checked 0)
foreach(layer ${VELMORA_LAYERS})
  foreach(file ${VELMORA_LAYER_FILES_${layer}})
    file(STRINGS ${ROOT}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    get_filename_component(folder ${file} DIRECTORY)
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
      # Resolved from the tree's root first, then beside the including file;
      # anything else is not ours.
      if(EXISTS ${ROOT}/${included})
        cmake_path(SET target NORMALIZE "${included}")
      elseif(EXISTS ${ROOT}/${folder}/${included})
        cmake_path(SET target NORMALIZE "${folder}/${included}")
      else()
        continue()
      endif()
      math(EXPR checked "${checked} + 1")
      set(owner "${owner_${target}}")
      if(NOT owner)
        list(APPEND problems "${file}: includes \"${included}\", which belongs to no library")
      elseif(NOT owner STREQUAL layer AND NOT owner IN_LIST allowed_${layer})
        set(may "${allowed_${layer}}")
        if(NOT may)
          set(may "nothing")
        endif()
        string(REPLACE ";" ", " may "${may}")
        list(APPEND problems
             "${file}: includes \"${included}\" of ${owner}, which ${layer} may not use (it may use: ${may})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(LENGTH problems count)
  foreach(problem ${problems})
    message("${problem}")
  endforeach()
  message("layering: ${count} problem(s); a library may include only its own headers and those of the "
          "libraries it uses (see its velmora_library declaration)")
  message(FATAL_ERROR "layering check failed")
endif()
message("layering: ${checked} includes of our own headers checked, none crosses a layer")
