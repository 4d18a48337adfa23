# SPDX-License-Identifier: MIT
# The 32-bit Windows build (cmake/toolchain-mingw-w64-i686.cmake): the Win32 halves of the
# loader and of the USB access, the DLLs' names and exports, and GoogleTest built from the
# sources that Debian ships, since no mingw-w64 build of it is packaged.
set(Q5T_PLATFORM_DIR Win32)
set(Q5T_USB_DIR Win32)
set(Q5T_USB_LIBRARIES setupapi winusb)

# The device interface class under which the table's WinUSB driver installation (its INF)
# registers the converter; the library lists the present devices of this class.
set(Q5T_USB_INTERFACE_GUID "{6C1F3D52-8E0A-4B7D-9A35-2F64C1B0E7A9}" CACHE STRING
    "Device interface GUID of the table's USB-serial converter under WinUSB")
add_compile_definitions(Q5T_USB_INTERFACE_GUID="${Q5T_USB_INTERFACE_GUID}")

# q5t.exe's libraries (Little CMS, libpng, zlib, libtiff), static for MinGW, as
# tools/build-windows-deps.sh builds them; they are found before the cross compiler's own.
set(Q5T_WINDOWS_DEPS "" CACHE PATH
    "Prefix of the MinGW builds of q5t's libraries (tools/build-windows-deps.sh)")
if(Q5T_WINDOWS_DEPS)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${Q5T_WINDOWS_DEPS})
    set(ENV{PKG_CONFIG_LIBDIR} ${Q5T_WINDOWS_DEPS}/lib/pkgconfig)
else()
    # Nothing of the build machine's own libraries may stand in for them.
    set(ENV{PKG_CONFIG_LIBDIR} ${CMAKE_BINARY_DIR}/no-pkg-config)
endif()

# Windows hosts look for q5table.dll and the instrument SDK's ostrel.dll, without "lib".
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_SHARED_MODULE_PREFIX "")

# q5_windows_exports(name): the product's exports are exactly those of q5table.def, with its
# ordinals; the module name in the export table is the DLL's own.
function(q5_windows_exports name)
    set(source ${CMAKE_SOURCE_DIR}/DeviceDriver/q5_ax/c_sdk/src/q5table.def)
    file(READ ${source} text)
    string(REGEX REPLACE "LIBRARY[ \t]+[^\r\n]*" "LIBRARY ${name}.dll" text "${text}")
    set(def ${CMAKE_BINARY_DIR}/exports/${name}.def)
    file(WRITE ${def} "${text}")
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    target_sources(${name} PRIVATE ${def})
    # The .def decides what is exported; --kill-at keeps the names undecorated.
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--kill-at)
    # The product's import library for MSVC hosts, from the same .def with its ordinals
    # (MinGW's, libq5table.dll.a, comes with the link).
    if(name STREQUAL "q5table" AND Q5T_DLLTOOL)
        add_custom_command(OUTPUT ${Q5T_MSVC_IMPORT_LIBRARY}
            COMMAND ${Q5T_DLLTOOL} --input-def ${def} --dllname ${name}.dll --kill-at
                    --output-lib q5table.lib
            # Its members are named after the output's path: a bare name keeps the build's
            # folders out of the kit.
            WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/lib
            DEPENDS ${def}
            COMMENT "Making the MSVC import library q5table.lib")
        add_custom_target(q5table_msvc_import ALL DEPENDS ${Q5T_MSVC_IMPORT_LIBRARY})
    endif()
endfunction()
set(Q5T_MSVC_IMPORT_LIBRARY ${CMAKE_BINARY_DIR}/lib/q5table.lib)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/lib)

if(Q5T_BUILD_TESTS AND NOT TARGET GTest::gtest)
    set(Q5T_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(${Q5T_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(library gtest gtest_main gmock gmock_main)
        # Their code is not ours to keep free of warnings.
        target_compile_options(${library} PRIVATE -w)
    endforeach()
endif()

# q5_windows_shared_unwinder(target): the DLL's calls into the GCC unwinder go to the shared
# GCC runtime when the host brought one (Utilities/Exceptions/Win32/SharedUnwinder.cpp).
# The entries to redirect are those SharedUnwinder.cpp defines: its Q5_UNWINDER_ENTRY lines.
set(Q5T_UNWINDER_SOURCE ${CMAKE_SOURCE_DIR}/Utilities/Exceptions/Win32/SharedUnwinder.cpp)
file(STRINGS ${Q5T_UNWINDER_SOURCE} entry_lines REGEX "^Q5_UNWINDER_ENTRY\\(")
set(Q5T_UNWINDER_ENTRIES)
foreach(line IN LISTS entry_lines)
    string(REGEX REPLACE "^Q5_UNWINDER_ENTRY\\([^,]+, *([A-Za-z_]+).*" "\\1" entry "${line}")
    list(APPEND Q5T_UNWINDER_ENTRIES ${entry})
endforeach()
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${Q5T_UNWINDER_SOURCE})
function(q5_windows_shared_unwinder target)
    target_sources(${target} PRIVATE ${Q5T_UNWINDER_SOURCE})
    foreach(entry IN LISTS Q5T_UNWINDER_ENTRIES)
        target_link_options(${target} PRIVATE -Wl,--wrap=${entry})
    endforeach()
endfunction()

# Every DLL of the build, once all are defined.
function(q5_windows_finish)
    foreach(target q5table q5table_sim q5sim ostrel)
        if(TARGET ${target})
            q5_windows_shared_unwinder(${target})
        endif()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL q5_windows_finish)
