# Windows headers: no min and max macros (they break std::min), Windows 7 and
# later (CancelIoEx, bcrypt).
add_compile_definitions(NOMINMAX _WIN32_WINNT=0x0601)

# What the Windows build takes from the build machine: CLI11 is header-only,
# but its Debian package lives under /usr/include beside glibc's headers,
# which must stay out of a mingw build. A folder holding only CLI/ stands in.
set(veltrin_cli11_dir ${PROJECT_BINARY_DIR}/cross-include)
file(MAKE_DIRECTORY ${veltrin_cli11_dir})
file(CREATE_LINK /usr/include/CLI ${veltrin_cli11_dir}/CLI SYMBOLIC)
if(NOT TARGET CLI11::CLI11)
    add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
    set_target_properties(CLI11::CLI11 PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${veltrin_cli11_dir})
endif()
set(CLI11_FOUND TRUE)
file(WRITE ${PROJECT_BINARY_DIR}/cross-cmake/CLI11Config.cmake
     "# CLI11::CLI11 is defined by cmake/WindowsDependencies.cmake\n")
set(CLI11_DIR ${PROJECT_BINARY_DIR}/cross-cmake CACHE PATH "" FORCE)

# The import table of an .exe: nothing but DLLs that every Windows has.
function(veltrin_check_imports target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DEXE=$<TARGET_FILE:${target}>
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckImports.cmake
        VERBATIM)
endfunction()
