# vrix_add_panel(NAME SOURCES source... [LAYOUT FILE] [IMAGES DIR])
#
# Builds a panel script as the host loads it: one shared library NAME that links the script
# helper in, imports the host string library and exports nothing but load_vrix_client_script.
#   SOURCES  the panel's sources; one of them defines load_vrix_client_script
#   LAYOUT   the panel layout file that the panel loads with "PI"; copied beside the library
#   IMAGES   a folder of images the layout names; copied beside the library under its own
#            name (IMAGES images gives images/..., as the layout's "/images/..." paths expect)
# Relative paths are taken from the calling folder. The library is NAME.dll on Windows and
# libNAME.so elsewhere.
#
# Shipped with the vrix_script_helper package (find_package(vrix_script_helper CONFIG)) and
# used by the panels of this repository alike; it links the targets vrix::script_helper and
# vrix::string.
include_guard(GLOBAL)

function(vrix_add_panel name)
  cmake_parse_arguments(PARSE_ARGV 1 panel "" "LAYOUT;IMAGES" "SOURCES")
  if(panel_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vrix_add_panel(${name}): unexpected arguments '${panel_UNPARSED_ARGUMENTS}' "
                        "(expected SOURCES source... [LAYOUT FILE] [IMAGES DIR])")
  endif()
  if(NOT panel_SOURCES)
    message(FATAL_ERROR "vrix_add_panel(${name}): no SOURCES given")
  endif()
  foreach(target vrix::script_helper vrix::string)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "vrix_add_panel(${name}): target ${target} does not exist; "
                          "call find_package(vrix_script_helper CONFIG REQUIRED) first")
    endif()
  endforeach()

  add_library(${name} SHARED ${panel_SOURCES})
  target_link_libraries(${name} PRIVATE vrix::script_helper vrix::string)
  target_compile_features(${name} PRIVATE cxx_std_17)
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # The signature text sits in an object of the static helper that nothing references; pull it
  # into every panel library all the same.
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${name} PRIVATE -Wl,--undefined=_vrix_script_helper_signature)
  else()
    target_link_options(${name} PRIVATE -Wl,--undefined=vrix_script_helper_signature)
  endif()
  if(WIN32)
    # Exports come from the one __declspec(dllexport) on the entry function. The compiler's
    # runtime (libgcc, libstdc++, libwinpthread) is linked in, so that no compiler DLL has to
    # stand beside the script; only vrix_string.dll and Windows' own DLLs are imported.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--exclude-all-symbols)
    set_target_properties(${name} PROPERTIES PREFIX "")
  else()
    # The version script keeps every symbol but the entry function local, those of the static
    # libraries linked in included; the C++ runtime stays a shared import.
    set(map ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/vrix_panel.map)
    target_link_options(${name} PRIVATE -Wl,--version-script=${map} -Wl,--exclude-libs,ALL)
    # The sanitizers' runtime is the program's, so a sanitized panel leaves its symbols open.
    if(NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
    set_target_properties(${name} PROPERTIES PREFIX "lib" LINK_DEPENDS ${map})
  endif()

  # The layout file and the images, beside the library, so that the library's folder is the
  # path a host gives the panel (vrix_host run --layout-dir DIR). The folder is the one the
  # library is built in as this function is called (CMAKE_LIBRARY_OUTPUT_DIRECTORY, or
  # CMAKE_RUNTIME_OUTPUT_DIRECTORY for a DLL, else the calling folder's build folder).
  if(WIN32)
    get_target_property(beside ${name} RUNTIME_OUTPUT_DIRECTORY)
  else()
    get_target_property(beside ${name} LIBRARY_OUTPUT_DIRECTORY)
  endif()
  if(NOT beside)
    set(beside ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config AND NOT beside MATCHES "\\$<")
    string(APPEND beside "/$<CONFIG>")
  endif()
  set(sources)
  set(outputs)
  set(folders ${beside})
  if(panel_LAYOUT)
    get_filename_component(layout ${panel_LAYOUT} ABSOLUTE)
    if(NOT EXISTS ${layout} OR IS_DIRECTORY ${layout})
      message(FATAL_ERROR "vrix_add_panel(${name}): the layout file ${layout} does not exist")
    endif()
    get_filename_component(file ${layout} NAME)
    list(APPEND sources ${layout})
    list(APPEND outputs ${beside}/${file})
  endif()
  if(panel_IMAGES)
    get_filename_component(images ${panel_IMAGES} ABSOLUTE)
    if(NOT IS_DIRECTORY ${images})
      message(FATAL_ERROR "vrix_add_panel(${name}): the images folder ${images} does not exist")
    endif()
    get_filename_component(folder ${images} NAME)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${images} ${images}/*)
    list(SORT files)
    foreach(file IN LISTS files)
      list(APPEND sources ${images}/${file})
      list(APPEND outputs ${beside}/${folder}/${file})
      get_filename_component(subfolder ${folder}/${file} DIRECTORY)
      list(APPEND folders ${beside}/${subfolder})
    endforeach()
    list(REMOVE_DUPLICATES folders)
  endif()
  # Windows looks for a DLL's imports in the DLL's own folder: a panel built against an
  # installed kit gets the kit's vrix_string.dll beside it, so that a host loads it from there.
  get_target_property(string_imported vrix::string IMPORTED)
  if(WIN32 AND string_imported)
    list(APPEND sources $<TARGET_FILE:vrix::string>)
    list(APPEND outputs ${beside}/vrix_string.dll)
  endif()
  if(sources)
    set(copies COMMAND ${CMAKE_COMMAND} -E make_directory ${folders})
    foreach(source output IN ZIP_LISTS sources outputs)
      list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${output})
    endforeach()
    add_custom_command(OUTPUT ${outputs}
      ${copies}
      DEPENDS ${sources}
      COMMENT "Copying the files of panel ${name} beside it"
      VERBATIM)
    add_custom_target(${name}_files DEPENDS ${outputs})
    add_dependencies(${name} ${name}_files)
  endif()
endfunction()
