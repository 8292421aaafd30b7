# vrix_panel_script(TARGET SOURCES...): a panel script as the host loads it: one shared library
# that links the script helper in, imports vrix_string and exports nothing but
# load_vrix_client_script.
function(vrix_panel_script target)
  add_library(${target} SHARED ${ARGN})
  target_link_libraries(${target} PRIVATE vrix_script_helper vrix_string)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    PREFIX "lib")
  # The signature text sits in an object of the static helper that nothing references; pull it
  # into every panel library all the same.
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_link_options(${target} PRIVATE -Wl,--undefined=_vrix_script_helper_signature)
  else()
    target_link_options(${target} PRIVATE -Wl,--undefined=vrix_script_helper_signature)
  endif()
  if(WIN32)
    # Exports come from the one __declspec(dllexport) on the entry function; the C++ runtime
    # is linked in so that no compiler DLL has to stand beside the script.
    target_link_options(${target} PRIVATE -static-libgcc -static-libstdc++ -Wl,--exclude-all-symbols)
    set_target_properties(${target} PROPERTIES PREFIX "")
  else()
    set(map ${CMAKE_BINARY_DIR}/vrix_panel_script.map)
    file(WRITE ${map} "{\n  global: load_vrix_client_script;\n  local: *;\n};\n")
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${map} -Wl,--exclude-libs,ALL)
    if(NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  endif()
endfunction()
