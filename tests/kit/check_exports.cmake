# Checks that the panel library LIBRARY exports load_vrix_client_script and nothing else, read
# from its dynamic symbol table (ELF, with READELF) or its export table (PE, with OBJDUMP).
if(READELF)
  execute_process(COMMAND ${READELF} --dyn-syms --wide ${LIBRARY}
    RESULT_VARIABLE status OUTPUT_VARIABLE table ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} could not read ${LIBRARY}: ${error}")
  endif()
  # Num: Value Size Type Bind Vis Ndx Name; a defined GLOBAL or WEAK symbol is an export.
  string(REGEX MATCHALL "[0-9]+: [0-9a-f]+ +[0-9]+ [A-Z_]+ +(GLOBAL|WEAK) +[A-Z]+ +[0-9]+ [^\n]+" defined "${table}")
  set(exports)
  foreach(line IN LISTS defined)
    string(REGEX REPLACE ".* ([^ ]+)$" "\\1" name "${line}")
    list(APPEND exports ${name})
  endforeach()
else()
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY}
    RESULT_VARIABLE status OUTPUT_VARIABLE table ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} could not read ${LIBRARY}: ${error}")
  endif()
  # The lines of "[Ordinal/Name Pointer] Table": "[   0] name".
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${table}")
  set(exports)
  foreach(line IN LISTS entries)
    string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${line}")
    list(APPEND exports ${name})
  endforeach()
endif()
if(NOT exports STREQUAL "load_vrix_client_script")
  message(FATAL_ERROR "${LIBRARY} exports '${exports}'; only load_vrix_client_script may be exported")
endif()
message(STATUS "${LIBRARY} exports load_vrix_client_script only")
