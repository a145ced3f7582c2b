# aviplug info, as a user runs it: the text and the JSON forms name the
# table entries, and a missing plug-in is one clear error.
execute_process(COMMAND ${TOOL} info OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "aviplug info failed: ${status}")
endif()
foreach(expected "version   4,3,1,6" "\"AVI File Demuxer\"" "fourcc 'AVI '" "extension .avi")
  string(FIND "${text}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "aviplug info printed no '${expected}':\n${text}")
  endif()
endforeach()

execute_process(COMMAND ${TOOL} info --json OUTPUT_VARIABLE json RESULT_VARIABLE status)
string(JSON version GET "${json}" version)
string(JSON demuxer GET "${json}" demuxers 0 name)
string(JSON slots LENGTH "${json}" demuxers 0 functions)
string(JSON extension GET "${json}" file_types 0 extension)
if(NOT version STREQUAL "4,3,1,6" OR NOT demuxer STREQUAL "AVI File Demuxer" OR NOT slots EQUAL 6
   OR NOT extension STREQUAL ".avi")
  message(FATAL_ERROR "unexpected JSON: ${json}")
endif()

execute_process(COMMAND ${TOOL} info --plugin /nonexistent/libaviplug.so
  ERROR_VARIABLE err RESULT_VARIABLE status)
if(status EQUAL 0 OR NOT err MATCHES "^aviplug: cannot load the plug-in")
  message(FATAL_ERROR "a missing plug-in must fail clearly: ${status} ${err}")
endif()
