# Runs PROGRAM with ARG and no display of any kind (no X, no Wayland, no Qt
# platform chosen) and passes only if it ends with status 0 and prints EXPECT:
# the answer must not need the platform a window would.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
    --unset=QT_QPA_PLATFORM "${PROGRAM}" ${ARG}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}, not 0:\n${out}${err}")
endif()
if(NOT out MATCHES "${EXPECT}")
    message(FATAL_ERROR "'${EXPECT}' not printed:\n${out}${err}")
endif()
