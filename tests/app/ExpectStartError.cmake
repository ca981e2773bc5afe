# Runs PROGRAM with ARGS and passes only if it ends with status 2 and its
# output contains EXPECT: an error found before any window or port.
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${args}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(text "${out}${err}")
if(NOT status EQUAL 2)
    message(FATAL_ERROR "exit status ${status}, not 2:\n${text}")
endif()
string(FIND "${text}" "${EXPECT}" found)
if(found EQUAL -1)
    message(FATAL_ERROR "no \"${EXPECT}\" in:\n${text}")
endif()
