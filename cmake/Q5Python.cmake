# SPDX-License-Identifier: MIT
# The Python package's wheel, build/python/q5table-<version>-py3-none-any.whl (target
# python-wheel, part of the default build), made by tools/make-wheel.py with Python's own
# zipfile: no setuptools, no wheel, no network. Its version is the project's; the build fails
# when the package's __version__ says otherwise. The same files laid out as installed
# (build/python/tree) are what the Debian package python3-q5table holds.
find_package(Python3 3.11 REQUIRED COMPONENTS Interpreter)

set(Q5T_PYTHON_SOURCE ${CMAKE_SOURCE_DIR}/python)
set(Q5T_WHEEL_DIR ${CMAKE_BINARY_DIR}/python)
set(Q5T_WHEEL ${Q5T_WHEEL_DIR}/q5table-${PROJECT_VERSION}-py3-none-any.whl)
set(Q5T_PYTHON_TREE ${Q5T_WHEEL_DIR}/tree)
file(GLOB Q5T_PYTHON_FILES CONFIGURE_DEPENDS
     ${Q5T_PYTHON_SOURCE}/q5table/*.py ${Q5T_PYTHON_SOURCE}/q5table/py.typed)
add_custom_command(OUTPUT ${Q5T_WHEEL} ${Q5T_PYTHON_TREE}/q5table-${PROJECT_VERSION}.dist-info/METADATA
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make-wheel.py
            --version ${PROJECT_VERSION} --out ${Q5T_WHEEL_DIR} --tree ${Q5T_PYTHON_TREE}
            ${Q5T_PYTHON_SOURCE}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/make-wheel.py ${Q5T_PYTHON_FILES}
            ${Q5T_PYTHON_SOURCE}/pyproject.toml ${Q5T_PYTHON_SOURCE}/README.md
            ${CMAKE_SOURCE_DIR}/LICENSE
    COMMENT "Making the Python package's wheel q5table-${PROJECT_VERSION}-py3-none-any.whl"
    VERBATIM)
add_custom_target(python-wheel ALL DEPENDS ${Q5T_WHEEL})
