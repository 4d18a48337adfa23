# SPDX-License-Identifier: MIT
# cmake -DQ5T=<q5t> -DHELP2MAN=<help2man> -DVERSION=<version> -DOUTPUT=<q5t.1> -P Q5ManPage.cmake
#
# q5t's man page, made of q5t's own help texts: help2man turns `q5t --help` into the page,
# and every command's `q5t COMMAND --help` becomes a part of its COMMANDS section, so that
# the page says what the program says and nothing is written twice.
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND ${Q5T} --help OUTPUT_VARIABLE overview RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${Q5T} --help failed: ${failed}")
endif()

# The command list: the lines below "Commands:", up to the first blank line.
string(REGEX MATCH "\nCommands:\n(  [^\n]+\n)+" listing "${overview}")
string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" commands "${listing}")
list(TRANSFORM commands STRIP)
if(NOT commands)
    message(FATAL_ERROR "${Q5T} --help lists no commands")
endif()

# Help text as roff: backslashes and minus signs escaped, no line read as a request, the
# layout kept as q5t prints it.
function(q5_roff var text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

set(include "[COMMANDS]\n")
foreach(command IN LISTS commands)
    execute_process(COMMAND ${Q5T} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${Q5T} ${command} --help failed: ${failed}")
    endif()
    # The options of every command are the page's OPTIONS; each command keeps its own.
    string(REGEX REPLACE "\nOptions for every command:\n.*" "\n" help "${help}")
    string(REGEX REPLACE "^Usage: ([^\n]*)\n\n?" "" details "${help}")
    set(usage "${CMAKE_MATCH_1}")
    string(STRIP "${details}" details)
    q5_roff(usage "${usage}")
    q5_roff(details "${details}")
    string(APPEND include ".TP\n.B ${usage}\n.nf\n${details}\n.fi\n")
endforeach()
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(WRITE ${folder}/q5t.h2m "${include}")

execute_process(COMMAND ${HELP2MAN} --no-info --section=1 --version-string=${VERSION}
                        "--name=drive the scanning table through the q5table library"
                        --include=${folder}/q5t.h2m --output=${OUTPUT} ${Q5T}
                RESULT_VARIABLE failed ERROR_VARIABLE errors)
if(failed)
    message(FATAL_ERROR "help2man failed: ${errors}")
endif()
