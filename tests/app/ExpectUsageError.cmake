# Runs PROGRAM with ARGS and passes only if it ends with status 2 and prints
# the error for the option and the usage text: a crash or any other failure
# would otherwise pass as the usage error.
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${args}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(text "${out}${err}")
if(NOT status EQUAL 2)
    message(FATAL_ERROR "exit status ${status}, not 2:\n${text}")
endif()
if(NOT text MATCHES "Unknown option 'no-such-option'"
   OR NOT text MATCHES "Usage: [^\n]*veltrin \\[options\\]")
    message(FATAL_ERROR "no usage error in:\n${text}")
endif()
