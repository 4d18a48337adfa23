# SPDX-License-Identifier: MIT
# Where the installation puts things, known before the targets are defined (q5t finds the
# libraries relative to itself). cmake/Q5Install.cmake installs into these folders.
#
# The simulated-table build and its simulated instrument SDK go to a folder of their own:
# beside libq5table.so or q5table.dll, the simulated libostrel.so or ostrel.dll would be
# found before the vendor's instrument SDK, and the real table would measure with a
# simulated instrument. On Linux that is <libdir>/q5table/sim; in the Windows kit sim\.
include(GNUInstallDirs)

option(Q5T_DEBIAN_PACKAGES "Lay the installation out for Debian's packages (make package)" OFF)

if(WIN32)
    set(Q5T_INSTALL_SIMDIR sim)
else()
    set(Q5T_INSTALL_SIMDIR ${CMAKE_INSTALL_LIBDIR}/q5table/sim)
endif()
set(Q5T_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/q5table)
set(Q5T_INSTALL_SIM_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/q5table/sim)
