# SPDX-License-Identifier: MIT
# Installation for host developers and users: the public header, the libraries, q5t with
# its man page and bash completion, the chart library (libq5chart with q5chart.h), pkg-config
# files, a CMake package (find_package(q5table) -> q5table::q5table, q5table::q5chart,
# q5table::q5table_sim, q5table::q5sim) and the udev rule that gives the logged-in user access
# to the table. The folders are cmake/Q5InstallDirs.cmake's.
#
# Every file belongs to one component, which cmake/Q5Package.cmake makes one package of:
#   runtime  the driver (libq5table.so.1 / q5table.dll) and the udev rule
#   chart    the chart library (libq5chart.so.1 / q5chart.dll)
#   dev      headers, link libraries, pkg-config files and CMake package of the driver and
#            the chart library
#   tools    q5t, its man page and completion
#   sim      the simulated-table build, the simulator and its headers, pkg-config file and
#            CMake targets
#   python   the Python package as Debian's interpreter finds it (Debian packages only)
# On Windows the installation is the kit's layout (bin\, sim\, lib\, include\, examples\,
# licenses\).
include(CMakePackageConfigHelpers)

# The libraries a host links, as name:component, each a target of that name with its header
# include/<name>.h and its pkg-config file from cmake/install/<name>.pc.in: the shared library
# goes to its component (its own package, lib<name>1), the rest to dev (libq5table-dev), its
# target into the CMake package as q5table::<name>. A new library is one more entry here.
set(Q5T_PRODUCTS q5table:runtime q5chart:chart)

set(Q5T_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Where the udev rule is installed (relative to the installation prefix, or absolute)")
set(Q5T_USB_SERIALS "" CACHE STRING
    "Serial numbers of the converters the udev rule gives access to (comma-separated; empty: all)")

set(Q5T_INSTALLED_PRODUCTS)
foreach(entry IN LISTS Q5T_PRODUCTS)
    string(REGEX REPLACE ":.*" "" product "${entry}")
    string(REGEX REPLACE ".*:" "" component "${entry}")
    install(FILES ${CMAKE_SOURCE_DIR}/include/${product}.h
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
    if(TARGET ${product})
        install(TARGETS ${product} EXPORT q5tableTargets
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${component}
                    NAMELINK_COMPONENT dev
            RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component}
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
            INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
        list(APPEND Q5T_INSTALLED_PRODUCTS ${product})
    endif()
endforeach()
# The simulated build's link libraries: the kit has none (Windows hosts load it by path).
set(sim_archive ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT sim)
if(WIN32)
    set(sim_archive ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT unpackaged
                    EXCLUDE_FROM_ALL)
endif()
foreach(simulated q5table_sim q5sim)
    if(TARGET ${simulated})
        install(TARGETS ${simulated} EXPORT q5tableSimTargets
            LIBRARY DESTINATION ${Q5T_INSTALL_SIMDIR} COMPONENT sim
            RUNTIME DESTINATION ${Q5T_INSTALL_SIMDIR} COMPONENT sim
            ${sim_archive}
            INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
    endif()
endforeach()
if(TARGET ostrel)
    install(TARGETS ostrel
        LIBRARY DESTINATION ${Q5T_INSTALL_SIMDIR} COMPONENT sim
        RUNTIME DESTINATION ${Q5T_INSTALL_SIMDIR} COMPONENT sim
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT unpackaged EXCLUDE_FROM_ALL)
endif()
if(TARGET q5t)
    install(TARGETS q5t RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()
# The Python package as the wheel lays it out, in the folder of Debian's own interpreter
# (the package python3-q5table; its licence is in its copyright file, as Debian wants it);
# elsewhere the wheel is how it is installed.
if(Q5T_DEBIAN_PACKAGES AND TARGET python-wheel)
    install(DIRECTORY ${Q5T_PYTHON_TREE}/ DESTINATION lib/python3/dist-packages
            COMPONENT python PATTERN licenses EXCLUDE)
endif()

if(WIN32)
    # The kit: the import library for MSVC beside MinGW's, the example, a few lines on it.
    if(TARGET q5table_msvc_import)
        install(FILES ${Q5T_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR}
                COMPONENT dev)
    endif()
    install(FILES ${CMAKE_SOURCE_DIR}/examples/measure_row.c DESTINATION examples COMPONENT dev)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/install/README-windows.txt.in
                   ${CMAKE_BINARY_DIR}/install/README.txt @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_BINARY_DIR}/install/README.txt DESTINATION . COMPONENT dev)
    # The licences: q5table's own, and those of what the kit's programs link in: the MinGW-w64
    # runtime and winpthreads (every .exe and .dll; its Debian copyright file, which holds the
    # texts), and Little CMS, libpng, zlib and libtiff (q5t.exe), as the sources that
    # tools/build-windows-deps.sh built them from state them.
    install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT runtime)
    set(Q5T_MINGW_COPYRIGHT /usr/share/doc/mingw-w64-i686-dev/copyright CACHE FILEPATH
        "Copyright file of the MinGW-w64 runtime that every program of the kit links in")
    if(NOT EXISTS ${Q5T_MINGW_COPYRIGHT})
        message(FATAL_ERROR "Q5T_MINGW_COPYRIGHT: no ${Q5T_MINGW_COPYRIGHT} (package "
                            "mingw-w64-i686-dev); the kit must carry the runtime's licence")
    endif()
    install(FILES ${Q5T_MINGW_COPYRIGHT} DESTINATION licenses RENAME mingw-w64.txt
            COMPONENT runtime)
    if(TARGET q5t)
        foreach(library lcms2 libpng libtiff zlib)
            set(text ${Q5T_WINDOWS_DEPS}/share/licenses/${library}.txt)
            if(NOT EXISTS ${text})
                message(FATAL_ERROR "No ${text}: q5t.exe links ${library} in, and the kit must "
                                    "carry its licence (tools/build-windows-deps.sh copies it)")
            endif()
            install(FILES ${text} DESTINATION licenses COMPONENT tools)
        endforeach()
    endif()
    return()
endif()

# The simulator's C API, for hosts that lay scenarios on the simulated table (q5sim.h).
file(GLOB Q5T_SIM_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Simulator/q5sim*.h)
install(FILES ${Q5T_SIM_HEADERS} DESTINATION ${Q5T_INSTALL_SIM_INCLUDEDIR} COMPONENT sim)

# The CMake package: the driver's targets with the development files, the simulated build's
# in a file of their own, which the package includes when it is installed.
if(Q5T_INSTALLED_PRODUCTS)
    install(EXPORT q5tableTargets NAMESPACE q5table:: DESTINATION ${Q5T_INSTALL_CMAKEDIR}
            COMPONENT dev)
endif()
if(TARGET q5table_sim)
    install(EXPORT q5tableSimTargets NAMESPACE q5table:: DESTINATION ${Q5T_INSTALL_CMAKEDIR}
            COMPONENT sim)
endif()
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/install/q5tableConfig.cmake.in
    ${CMAKE_BINARY_DIR}/install/q5tableConfig.cmake
    INSTALL_DESTINATION ${Q5T_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/q5tableConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/install/q5tableConfig.cmake
              ${CMAKE_BINARY_DIR}/install/q5tableConfigVersion.cmake
        DESTINATION ${Q5T_INSTALL_CMAKEDIR} COMPONENT dev)

# pkg-config: q5table for the product, q5chart for the chart library, q5table-sim for the
# simulated table. The files find
# the prefix from where they lie, so that `cmake --install --prefix` elsewhere still works;
# the Debian packages' files say /usr.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR Q5T_DEBIAN_PACKAGES)
    set(Q5T_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH up "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
    set(Q5T_PC_PREFIX "\${pcfiledir}/${up}")
endif()
set(pc_files)
foreach(product IN LISTS Q5T_INSTALLED_PRODUCTS)
    list(APPEND pc_files ${product}:dev)
endforeach()
foreach(pc ${pc_files} q5table-sim:sim)
    string(REGEX REPLACE ":.*" "" name "${pc}")
    string(REGEX REPLACE ".*:" "" component "${pc}")
    configure_file(${CMAKE_SOURCE_DIR}/cmake/install/${name}.pc.in
                   ${CMAKE_BINARY_DIR}/install/${name}.pc @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/install/${name}.pc
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT ${component})
endforeach()

# udev matches the ids as four lower-case hex digits without "0x"; the settings may be
# written in hex ("0x0403") or in decimal, as the compiler reads them.
foreach(id VENDOR PRODUCT)
    set(value "${Q5T_USB_${id}_ID}")
    if(NOT value MATCHES "^(0[xX][0-9a-fA-F]+|[0-9]+)$")
        message(FATAL_ERROR "Q5T_USB_${id}_ID must be a number, not '${value}'")
    endif()
    math(EXPR number "${value}")
    if(number LESS 0 OR number GREATER 65535)
        message(FATAL_ERROR "Q5T_USB_${id}_ID must be a 16-bit id, not '${value}'")
    endif()
    math(EXPR hex "${number} + 65536" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${hex}" 3 4 hex)
    string(TOLOWER "${hex}" Q5T_UDEV_${id}_ID)
endforeach()
# Converters of the same ids serve many other devices: Q5T_USB_SERIALS narrows the rule to
# the tables' own converters, by the serial number of their USB descriptor. udev compares it
# as a pattern, so only letters, digits, '.', '_' and '-' are taken.
set(match "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"${Q5T_UDEV_VENDOR_ID}\", ATTRS{idProduct}==\"${Q5T_UDEV_PRODUCT_ID}\"")
string(REPLACE "," ";" serials "${Q5T_USB_SERIALS}")
set(Q5T_UDEV_RULES "")
foreach(serial IN LISTS serials)
    string(STRIP "${serial}" serial)
    if(serial STREQUAL "")
        continue()
    endif()
    if(NOT serial MATCHES "^[A-Za-z0-9._-]+$")
        message(FATAL_ERROR "Q5T_USB_SERIALS: '${serial}' is not a serial number "
                            "(letters, digits, '.', '_' and '-' only)")
    endif()
    string(APPEND Q5T_UDEV_RULES "${match}, ATTRS{serial}==\"${serial}\", TAG+=\"uaccess\"\n")
endforeach()
if(Q5T_UDEV_RULES STREQUAL "")
    set(Q5T_UDEV_RULES "${match}, TAG+=\"uaccess\"\n")
else()
    set(Q5T_UDEV_RULES "# Only the converters with these serial numbers (Q5T_USB_SERIALS).\n${Q5T_UDEV_RULES}")
endif()
string(REGEX REPLACE "\n$" "" Q5T_UDEV_RULES "${Q5T_UDEV_RULES}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/install/70-q5table.rules.in
               ${CMAKE_BINARY_DIR}/install/70-q5table.rules @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/70-q5table.rules DESTINATION ${Q5T_UDEV_RULES_DIR}
        COMPONENT runtime)
