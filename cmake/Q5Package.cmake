# SPDX-License-Identifier: MIT
# CPack: the Debian packages (make package) and the Windows kit (make package-windows), made
# of the components cmake/Q5Install.cmake gives every installed file.
#
#   libq5table1     runtime  the driver and the udev rule, which is reloaded on install
#   libq5chart1     chart    the chart library
#   libq5table-dev  dev      headers, link libraries, pkg-config files, CMake package
#   q5table-tools   tools    q5t, its man page and completion
#   q5table-sim     sim      the simulated-table build with the simulator and its headers
#   python3-q5table python   the Python package for Debian's interpreter (architecture all)
#
# None of them links a library of another project statically: each carries the one copyright
# file of the project (MIT, made from LICENSE). The Windows kit is one zip of the whole
# installation, q5table-<version>-win32.zip, with the licences of what its programs link in.
set(CPACK_PACKAGE_NAME q5table)
set(CPACK_PACKAGE_VENDOR "q5table maintainers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(Q5T_PACKAGE_MAINTAINER
    "q5table maintainers <maintainers@users.noreply.c-seed-02429cb7.example>" CACHE STRING
    "Maintainer field of the Debian packages")
set(Q5T_PACKAGE_RELEASE "1" CACHE STRING "Debian revision of the packages' version")

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME q5table-${PROJECT_VERSION}-win32)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
    set(CPACK_STRIP_FILES TRUE)
    include(CPack)
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime chart dev tools sim python)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${Q5T_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${Q5T_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The simulated build's libraries find each other in their own folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(version "${PROJECT_VERSION}-${Q5T_PACKAGE_RELEASE}")

if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    message(FATAL_ERROR "Q5T_DEBIAN_PACKAGES: the packages install into /usr "
                        "(-DCMAKE_INSTALL_PREFIX=/usr), not ${CMAKE_INSTALL_PREFIX}")
endif()

# The copyright file in Debian's machine-readable form, from LICENSE: its holders, and its
# text after the copyright line, indented (one space; "." for an empty line).
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "LICENSE: no 'Copyright (c) ...' line followed by the licence's text")
endif()
# Debian's copyright notice carries a year, which LICENSE does not: the project's first.
set(Q5T_COPYRIGHT_HOLDERS "2026 ${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" text "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " text "${text}")
set(Q5T_LICENCE_TEXT " ${text}")

# The maintainer scripts, and what every Debian package carries in /usr/share/doc.
set(control ${CMAKE_BINARY_DIR}/debian)
foreach(file postinst postrm triggers copyright)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/install/debian/${file}.in ${control}/${file} @ONLY)
endforeach()
set(Q5T_PYTHON_PACKAGE_DIR ${CMAKE_INSTALL_PREFIX}/lib/python3/dist-packages/q5table)
foreach(file postinst prerm)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/install/debian/python3-q5table/${file}.in
                   ${control}/python3-q5table/${file} @ONLY)
endforeach()
# The chart library's package: the same ldconfig trigger, and maintainer scripts of its own.
foreach(file postinst postrm)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/install/debian/chart/${file}.in
                   ${control}/chart/${file} @ONLY)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/install/debian/triggers.in ${control}/chart/triggers
               @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/install/debian/chart/lintian-overrides.in
               ${control}/chart/lintian-overrides @ONLY)
install(FILES ${control}/chart/lintian-overrides RENAME libq5chart${PROJECT_VERSION_MAJOR}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT chart)
# Hosts built against 1.x need at least the version they were built with, of each library;
# each library's package (its component's folder) carries its own shlibs file.
foreach(entry IN LISTS Q5T_PRODUCTS)
    string(REGEX REPLACE ":.*" "" product "${entry}")
    string(REGEX REPLACE ".*:" "" component "${entry}")
    if(product IN_LIST Q5T_INSTALLED_PRODUCTS)
        get_target_property(soversion ${product} SOVERSION)
        file(WRITE ${control}/${component}/shlibs
             "lib${product} ${soversion} lib${product}${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION})\n")
    endif()
endforeach()
string(TIMESTAMP Q5T_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/cmake/install/debian/changelog.in ${control}/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${control}/changelog COMMAND_ERROR_IS_FATAL ANY)
foreach(package runtime:libq5table${PROJECT_VERSION_MAJOR} chart:libq5chart${PROJECT_VERSION_MAJOR}
                dev:libq5table-dev tools:q5table-tools sim:q5table-sim python:python3-q5table)
    string(REGEX REPLACE ":.*" "" component "${package}")
    string(REGEX REPLACE ".*:" "" name "${package}")
    install(FILES ${control}/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${name}
            COMPONENT ${component})
    install(FILES ${control}/changelog.gz RENAME changelog.Debian.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${name} COMPONENT ${component})
endforeach()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libq5table${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${control}/postinst ${control}/postrm ${control}/triggers ${control}/runtime/shlibs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS "q5table-tools")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "driver library of a motorised spectrophotometer scanning table
The q5table library drives a motorised scanning table over its USB-serial
converter and forwards the measurements to the SDK of the spectrophotometer in
the table's head, which it loads at run time. Host applications call its 22
exported C functions.
.
This package holds the shared library and the udev rule that gives the
logged-in user access to the table's converter.")

set(CPACK_DEBIAN_CHART_PACKAGE_NAME libq5chart${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_CHART_PACKAGE_SECTION libs)
# The library loads the driver by path: it needs one installed, not linked.
set(CPACK_DEBIAN_CHART_PACKAGE_CONTROL_EXTRA
    ${control}/chart/postinst ${control}/chart/postrm ${control}/chart/triggers
    ${control}/chart/shlibs)
set(CPACK_DEBIAN_CHART_PACKAGE_RECOMMENDS "libq5table${PROJECT_VERSION_MAJOR} (= ${version})")
set(CPACK_DEBIAN_CHART_DESCRIPTION "chart library of the q5table scanning-table driver
The q5chart library lays the patches of a target out on a printable chart,
finds where the printed sheet lies on a motorised scanning table from three
taught patches and reads the chart strip by strip into a CGATS measurement
file, through the q5table driver, which it loads by path or takes from the
host. Hosts call its C functions (q5chart.h).
.
This package holds the shared library.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libq5table-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# q5table.pc names libusb-1.0 for static links, which pkg-config looks up in any case.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "libq5table${PROJECT_VERSION_MAJOR} (= ${version}), libq5chart${PROJECT_VERSION_MAJOR} (= ${version}), libusb-1.0-0-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "q5table-sim")
set(CPACK_DEBIAN_DEV_DESCRIPTION "development files of the q5table scanning-table driver
The q5table library drives a motorised scanning table with a spectrophotometer
in its head through 22 exported C functions.
.
This package holds the headers q5table.h and q5chart.h, the link libraries,
the pkg-config files q5table.pc and q5chart.pc and the CMake package q5table
(targets q5table::q5table and q5table::q5chart).")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME q5table-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
# q5t loads the driver by path; without the simulated build it reaches only the real table.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libq5table${PROJECT_VERSION_MAJOR} (= ${version})")
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS "q5table-sim (= ${version})")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "command-line host of the q5table scanning-table driver
q5t drives the motorised scanning table through the q5table library: it homes
and moves the head, calibrates the spectrophotometer on the white tile, scans
rows of patches and reads whole charts into CGATS measurement files and
pictures. By default it runs on the simulated table (package q5table-sim);
--usb takes the real one.")

set(CPACK_DEBIAN_SIM_PACKAGE_NAME q5table-sim)
set(CPACK_DEBIAN_SIM_PACKAGE_SECTION libdevel)
# Its pkg-config file and CMake targets complete those of the development package.
set(CPACK_DEBIAN_SIM_PACKAGE_RECOMMENDS "libq5table-dev (= ${version})")
set(CPACK_DEBIAN_SIM_DESCRIPTION "q5table driver over a simulated scanning table
A strict simulator of the motorised scanning table and of the SDK of the
spectrophotometer in its head, with the q5table library built over it, for
trying hosts without the hardware.
.
The libraries lie in a folder of their own, so that the simulated instrument
SDK is never found where the real one is looked for. The package holds the
simulator's C API (q5sim.h), the pkg-config file q5table-sim.pc and the CMake
targets q5table::q5table_sim and q5table::q5sim.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-q5table)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
# It loads libq5table.so.1 through ctypes, by its 22 exports, which every 1.x library has, and
# libq5chart.so.1 (q5table.chart) by the functions of q5chart.h it calls.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3:any (>= 3.8), libq5table${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION}), libq5chart${PROJECT_VERSION_MAJOR} (>= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "q5table-sim, python3-numpy")
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
    ${control}/python3-q5table/postinst ${control}/python3-q5table/prerm)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python package of the q5table scanning-table driver
The Python package q5table drives the motorised scanning table and the
spectrophotometer in its head through the q5table library (ctypes, nothing
compiled): it homes and moves the head, calibrates, measures and scans rows of
patches into samples with their CIELAB values and spectra, and writes them to
CGATS files as q5t does; through the chart library it lays charts out, teaches
where the printed sheet lies and reads it into measurement files.
.
It finds the libraries of libq5table1 and libq5chart1; with q5table-sim
installed it drives the simulated table too (Q5TABLE_LIBRARY names its build).")

include(CPack)
