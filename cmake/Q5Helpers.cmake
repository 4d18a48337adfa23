# SPDX-License-Identifier: MIT
# q5_glob_sources(VAR dir...): the .cpp files directly inside each directory.
# New files in a subsystem's folder join the build without editing this file.
function(q5_glob_sources var)
    set(result)
    foreach(dir IN LISTS ARGN)
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND result ${found})
    endforeach()
    set(${var} ${result} PARENT_SCOPE)
endfunction()

# q5_origin_run_path(target): the libraries a library or program depends on are looked for in
# its own folder ($ORIGIN), in the build tree as once installed. A build run path that
# install rewrites would be padded with a trailing separator, an empty entry that the
# dynamic linker takes as the current folder.
function(q5_origin_run_path target)
    set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
endfunction()

# q5_add_product(name platform): a shared library exporting only the Q5_ functions.
function(q5_add_product name platform)
    add_library(${name} SHARED ${Q5T_EXPORT_SOURCES})
    target_link_libraries(${name} PRIVATE ${platform})
    if(WIN32)
        q5_windows_exports(${name})
        return()
    endif()
    set(map ${CMAKE_SOURCE_DIR}/DeviceDriver/q5_ax/c_sdk/src/q5table.map)
    set_target_properties(${name} PROPERTIES
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR}
        LINK_DEPENDS ${map})
    q5_origin_run_path(${name})
    target_link_options(${name} PRIVATE -Wl,--version-script=${map} -Wl,--no-undefined -Wl,-Bsymbolic)
endfunction()
