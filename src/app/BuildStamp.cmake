# Writes BuildStamp.h with the program's version: `git describe` of the sources (-dirty with uncommitted changes),
# or "unversioned" without git. Rewritten only when the text changes, so a rebuild of the same sources gives the
# same stamp and recompiles nothing.
set(stamp "unversioned")
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --always --dirty --abbrev=12
                    WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE described RESULT_VARIABLE failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed AND described)
        set(stamp "${described}")
    endif()
endif()
set(text "#pragma once\n// Written by src/app/BuildStamp.cmake at build time.\ninline constexpr const char *kBuildStamp = \"${stamp}\";\n")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
    file(WRITE ${OUTPUT} "${text}")
endif()
