# Installation for host developers: the public header, the libraries, q5t, a pkg-config
# file, a CMake package (find_package(q5table) -> q5table::q5table) and the udev rule that
# gives the logged-in user access to the table. The folders are cmake/Q5InstallDirs.cmake's.
include(CMakePackageConfigHelpers)

set(Q5T_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Where the udev rule is installed (relative to the installation prefix, or absolute)")

install(FILES ${CMAKE_SOURCE_DIR}/include/q5table.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

if(TARGET q5table)
    install(TARGETS q5table EXPORT q5tableTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
if(TARGET q5table_sim)
    install(TARGETS q5table_sim EXPORT q5tableTargets
        LIBRARY DESTINATION ${Q5T_INSTALL_SIMDIR}
        RUNTIME DESTINATION ${Q5T_INSTALL_SIMDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
foreach(simulator q5sim ostrel)
    if(TARGET ${simulator})
        install(TARGETS ${simulator}
            LIBRARY DESTINATION ${Q5T_INSTALL_SIMDIR}
            RUNTIME DESTINATION ${Q5T_INSTALL_SIMDIR})
    endif()
endforeach()
if(TARGET q5t)
    install(TARGETS q5t RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(TARGET q5table OR TARGET q5table_sim)
    install(EXPORT q5tableTargets NAMESPACE q5table:: DESTINATION ${Q5T_INSTALL_CMAKEDIR})
endif()
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/install/q5tableConfig.cmake.in
    ${CMAKE_BINARY_DIR}/install/q5tableConfig.cmake
    INSTALL_DESTINATION ${Q5T_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/q5tableConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/install/q5tableConfig.cmake
              ${CMAKE_BINARY_DIR}/install/q5tableConfigVersion.cmake
        DESTINATION ${Q5T_INSTALL_CMAKEDIR})

# pkg-config: q5table for the product, q5table-sim for the simulated table. The files find
# the prefix from where they lie, so that `cmake --install --prefix` elsewhere still works.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(Q5T_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH up "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
    set(Q5T_PC_PREFIX "\${pcfiledir}/${up}")
endif()
foreach(pc q5table q5table-sim)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/install/${pc}.pc.in
                   ${CMAKE_BINARY_DIR}/install/${pc}.pc @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/install/${pc}.pc
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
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
configure_file(${CMAKE_SOURCE_DIR}/cmake/install/70-q5table.rules.in
               ${CMAKE_BINARY_DIR}/install/70-q5table.rules @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/70-q5table.rules DESTINATION ${Q5T_UDEV_RULES_DIR})
