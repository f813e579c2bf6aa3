# The layers of src/, read from src/layers.txt (which tests/layers/check-layers reads too):
#   IDEACRYPT_LAYER_FOLDERS       the folders, lowest layer first
#   IDEACRYPT_LAYER_OF_<folder>   the folder's layer, 0 for the lowest
# and ideacrypt_check_layer_links(), which fails the configuration when a library of src/
# links one of its own layer or of a layer above.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/layers.txt)
file(READ ${PROJECT_SOURCE_DIR}/src/layers.txt layers_text)
# One list element a line, whatever a comment holds.
string(REPLACE ";" "," layers_text "${layers_text}")
string(REPLACE "\n" ";" layers_lines "${layers_text}")
set(IDEACRYPT_LAYER_FOLDERS)
set(layers_rank 0)
foreach(layers_line IN LISTS layers_lines)
  string(REGEX REPLACE "#.*" "" layers_line "${layers_line}")
  separate_arguments(layers_folders UNIX_COMMAND "${layers_line}")
  if(NOT layers_folders)
    continue()
  endif()
  foreach(layers_folder IN LISTS layers_folders)
    list(APPEND IDEACRYPT_LAYER_FOLDERS ${layers_folder})
    set(IDEACRYPT_LAYER_OF_${layers_folder} ${layers_rank})
  endforeach()
  math(EXPR layers_rank "${layers_rank} + 1")
endforeach()

# The library a folder of src/ makes: ideacrypt_<folder>, and for main.cpp the program.
function(ideacrypt_layer_target folder result)
  if(folder STREQUAL "main.cpp")
    set(${result} ideacrypt PARENT_SCOPE)
  else()
    set(${result} ideacrypt_${folder} PARENT_SCOPE)
  endif()
endfunction()

function(ideacrypt_check_layer_links)
  foreach(folder IN LISTS IDEACRYPT_LAYER_FOLDERS)
    ideacrypt_layer_target(${folder} target)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "src/layers.txt names ${folder}, which makes no target ${target}")
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    foreach(link IN LISTS links)
      # Only the libraries of src/ have layers (not ideacrypt_warnings and the like).
      string(REGEX REPLACE "^ideacrypt_" "" linked "${link}")
      if(linked STREQUAL link OR NOT DEFINED IDEACRYPT_LAYER_OF_${linked})
        continue()
      endif()
      if(NOT IDEACRYPT_LAYER_OF_${linked} LESS IDEACRYPT_LAYER_OF_${folder})
        message(FATAL_ERROR "${target} links ${link}, which is not in a layer below "
                            "${folder}'s (src/layers.txt)")
      endif()
    endforeach()
  endforeach()
endfunction()
