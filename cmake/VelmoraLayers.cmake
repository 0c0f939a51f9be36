# The libraries of core/ and Velmora/, and what each may use.
#
#   velmora_library(<name> FOLDER <folder> [FILES <stems...>] [USES <libraries...>]
#                   [PUBLIC_LINKS <targets...>] [LINKS <targets...>])
#
# A library is the .h and .cpp files of one folder (relative to the calling
# CMakeLists.txt), or with FILES only the named ones: a folder whose records
# sit below the model declares that records library first, and the folder's
# own library then takes the rest. PARTS names subfolders whose files belong
# to the folder's library too (a large folder split by topic, whose topics
# use each other). USES names the libraries of ours it may
# use; their headers appear in its headers, so they are linked publicly.
# PUBLIC_LINKS and LINKS are third-party targets (public when its headers
# include theirs). Every declaration is also a row of the layering table
# that the include scan holds each file to (cmake/CheckLayering.cmake).
#
# The calling folder sets VELMORA_PCH (the precompiled header its libraries
# share) and VELMORA_UNITY_BATCH (see cmake/VelmoraBuildSpeed.cmake).

function(velmora_layer_row name)
  cmake_parse_arguments(ARG "" "" "SOURCES;USES" ${ARGN})
  set(files)
  foreach(source ${ARG_SOURCES})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    list(APPEND files ${relative})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VELMORA_LAYERS ${name})
  set_property(GLOBAL PROPERTY VELMORA_LAYER_USES_${name} ${ARG_USES})
  set_property(GLOBAL PROPERTY VELMORA_LAYER_FILES_${name} ${files})
endfunction()

function(velmora_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "FILES;PARTS;USES;PUBLIC_LINKS;LINKS" ${ARGN})
  set(folder ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER})
  string(MAKE_C_IDENTIFIER "${folder}" folder_key)
  if(ARG_FILES)
    set(sources)
    foreach(stem ${ARG_FILES})
      foreach(extension h cpp)
        if(EXISTS ${folder}/${stem}.${extension})
          list(APPEND sources ${folder}/${stem}.${extension})
        endif()
      endforeach()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY VELMORA_CLAIMED_${folder_key} ${sources})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    if(ARG_PARTS)
      # A folder split by topic: its parts' files join its own, in the order
      # of their names, so the unity batches stay as they were.
      set(named)
      foreach(part ${ARG_PARTS})
        file(GLOB part_sources CONFIGURE_DEPENDS ${folder}/${part}/*.cpp ${folder}/${part}/*.h)
        list(APPEND sources ${part_sources})
      endforeach()
      foreach(source ${sources})
        get_filename_component(file_name ${source} NAME)
        list(APPEND named "${file_name}|${source}")
      endforeach()
      list(SORT named)
      list(TRANSFORM named REPLACE "^[^|]*[|]" "")
      set(sources ${named})
    endif()
    get_property(claimed GLOBAL PROPERTY VELMORA_CLAIMED_${folder_key})
    if(claimed)
      list(REMOVE_ITEM sources ${claimed})
    endif()
  endif()
  if(NOT sources)
    message(FATAL_ERROR "${name}: no sources in ${folder}")
  endif()

  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_USES} ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_LINKS} velmora_warnings)
  velmora_speed_up(${name} PCH ${VELMORA_PCH} UNITY ${VELMORA_UNITY_BATCH})
  velmora_layer_row(${name} SOURCES ${sources} USES ${ARG_USES})
  if(NOT ARG_FILES)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
    string(MAKE_C_IDENTIFIER "${relative}" relative_key)
    set_property(GLOBAL PROPERTY VELMORA_FOLDER_LIBRARY_${relative_key} ${name})
  endif()
endfunction()

# The library built from <folder> (relative to the project, e.g. core/model or
# Velmora/editor), for the tests and benchmarks of that folder; <fallback>
# when the folder has none of its own.
function(velmora_folder_library out folder fallback)
  string(MAKE_C_IDENTIFIER "${folder}" key)
  get_property(library GLOBAL PROPERTY VELMORA_FOLDER_LIBRARY_${key})
  if(NOT library)
    set(library ${fallback})
  endif()
  set(${out} ${library} PARENT_SCOPE)
endfunction()

# The library a test or benchmark folder (<mirror>, absolute) links for the
# source folder it mirrors (<folder>, relative to the project): the library
# of the folder's screens (<folder>/views) when the mirror has no views/ of
# its own, as their tests sit beside the rules' tests; else the folder's;
# else <fallback>.
function(velmora_mirror_library out mirror folder fallback)
  velmora_folder_library(library ${folder} "")
  velmora_folder_library(views ${folder}/views "")
  if(views AND NOT IS_DIRECTORY ${mirror}/views)
    set(library ${views})
  endif()
  if(NOT library)
    set(library ${fallback})
  endif()
  set(${out} ${library} PARENT_SCOPE)
endfunction()

# Writes the table the include scan reads: every library, its files and the
# libraries it may use directly.
function(velmora_write_layering_table file)
  get_property(layers GLOBAL PROPERTY VELMORA_LAYERS)
  set(content "# Generated by cmake/VelmoraLayers.cmake: the libraries, their files and what each may use.\n")
  string(APPEND content "set(VELMORA_LAYERS \"${layers}\")\n")
  foreach(layer ${layers})
    get_property(uses GLOBAL PROPERTY VELMORA_LAYER_USES_${layer})
    get_property(files GLOBAL PROPERTY VELMORA_LAYER_FILES_${layer})
    string(APPEND content "set(VELMORA_LAYER_USES_${layer} \"${uses}\")\n")
    string(APPEND content "set(VELMORA_LAYER_FILES_${layer} \"${files}\")\n")
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT "${content}" @ONLY)
endfunction()
