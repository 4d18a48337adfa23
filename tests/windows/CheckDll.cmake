# SPDX-License-Identifier: MIT
# cmake -DOBJDUMP=<objdump> -DDLL=<file> -DKIND=q5table|q5table_sim|ostrel -P CheckDll.cmake
# Reads the DLL's export and import tables and fails on any difference from what hosts and
# the library rely on.
cmake_minimum_required(VERSION 3.20)
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()
get_filename_component(file_name ${DLL} NAME)

set(errors "")
if(KIND STREQUAL "ostrel")
    # The instrument SDK's sixteen functions, nothing else; their ordinals are not fixed.
    set(expected Q5_Calibrate Q5_GetDensities Q5_GetDensity Q5_GetNumberOfAvailableSamples
        Q5_GetOption Q5_GetSpectrum Q5_GetTriStimulus Q5_IsConnected Q5_KeyPressed Q5_Private
        Q5_RegisterDeviceMessageHandler Q5_RegisterErrorHandler Q5_SetOption Q5_SetSubstrate
        Q5_TriggerCountedScan Q5_TriggerMeasurement)
    set(allowed_imports KERNEL32.dll msvcrt.dll q5sim.dll)
else()
    # Name and ordinal of every export, as hosts that import by ordinal rely on them.
    set(expected Q5_Calibrate=4 Q5_TriggerMeasurement=5 Q5_GetNumberOfAvailableSamples=6
        Q5_GetSpectrum=7 Q5_GetTriStimulus=8 Q5_GetDensity=9 Q5_SetSubstrate=10
        Q5_SetOption=11 Q5_GetOption=12 Q5_KeyPressed=13 Q5_IsConnected=14
        Q5_GetDensities=15 Q5_TriggerCountedScan=16 Q5_RegisterErrorHandler=17
        Q5_RegisterDeviceMessageHandler=18 Q5_GetPosition=19 Q5_SetPosition=20
        Q5_GoToHomePosition=21 Q5_Scan=22 Q5_IsTableConnected=23 Q5_SynchronizeWhitebases=24
        Q5_Private=25)
    if(KIND STREQUAL "q5table")
        set(allowed_imports KERNEL32.dll msvcrt.dll SETUPAPI.dll WINUSB.DLL)
    else()
        set(allowed_imports KERNEL32.dll msvcrt.dll q5sim.dll)
    endif()
    if(NOT dump MATCHES "Ordinal Base[ \t]+4\n")
        string(APPEND errors "ordinal base is not 4\n")
    endif()
endif()

if(NOT dump MATCHES "\nName[ \t]+[0-9a-f]+ ${file_name}\n")
    string(APPEND errors "the export table does not name the module ${file_name}\n")
endif()

# "[Ordinal/Name Pointer] Table" lists "[index] name"; the ordinal is base + index.
string(REGEX MATCH "Ordinal Base[ \t]+([0-9]+)" _ "${dump}")
set(base ${CMAKE_MATCH_1})
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(.*)" _ "${dump}")
string(REGEX REPLACE "\n\n.*" "" names_part "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z0-9_@]+" entries "${names_part}")
set(found "")
foreach(entry IN LISTS entries)
    string(REGEX MATCH "\\[ *([0-9]+)\\] ([A-Za-z0-9_@]+)" _ "${entry}")
    math(EXPR ordinal "${base} + ${CMAKE_MATCH_1}")
    if(KIND STREQUAL "ostrel")
        list(APPEND found ${CMAKE_MATCH_2})
    else()
        list(APPEND found ${CMAKE_MATCH_2}=${ordinal})
    endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
    string(APPEND errors "exports\n  expected: ${expected}\n  found:    ${found}\n")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
foreach(import IN LISTS imports)
    string(REPLACE "DLL Name: " "" import "${import}")
    if(NOT import IN_LIST allowed_imports)
        string(APPEND errors "imports ${import}, which is not a system DLL\n")
    endif()
endforeach()

if(errors)
    message(FATAL_ERROR "${file_name}:\n${errors}")
endif()
list(LENGTH found count)
message(STATUS "${file_name}: ${count} exports and its imports as expected")
