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
# On Windows the installation is the kit's layout (bin\, sim\, lib\, include\, examples\).
include(CMakePackageConfigHelpers)

set(Q5T_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Where the udev rule is installed (relative to the installation prefix, or absolute)")
set(Q5T_USB_SERIALS "" CACHE STRING
    "Serial numbers of the converters the udev rule gives access to (comma-separated; empty: all)")

install(FILES ${CMAKE_SOURCE_DIR}/include/q5table.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT dev)

if(TARGET q5chart)
    install(FILES ${CMAKE_SOURCE_DIR}/include/q5chart.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
            COMPONENT dev)
    install(TARGETS q5chart EXPORT q5tableTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT chart NAMELINK_COMPONENT dev
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT chart
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
if(TARGET q5table)
    install(TARGETS q5table EXPORT q5tableTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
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
    return()
endif()

# The simulator's C API, for hosts that lay scenarios on the simulated table (q5sim.h).
file(GLOB Q5T_SIM_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Simulator/q5sim*.h)
install(FILES ${Q5T_SIM_HEADERS} DESTINATION ${Q5T_INSTALL_SIM_INCLUDEDIR} COMPONENT sim)

# The CMake package: the driver's targets with the development files, the simulated build's
# in a file of their own, which the package includes when it is installed.
if(TARGET q5table)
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
set(Q5T_PKG_CONFIG_FILES q5table:dev q5table-sim:sim)
if(TARGET q5chart)
    list(APPEND Q5T_PKG_CONFIG_FILES q5chart:dev)
endif()
foreach(pc IN LISTS Q5T_PKG_CONFIG_FILES)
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
