# Runs clang-format in place on the project's own C++ sources: the files git
# tracks, so build directories and generated code are never touched.
#   cmake -DCLANG_FORMAT=<program> -DSOURCE_DIR=<dir> -P cmake/Format.cmake
find_package(Git QUIET)
if(NOT GIT_FOUND)
    message(FATAL_ERROR "format: git is needed to list the project's sources")
endif()
execute_process(
    COMMAND "${GIT_EXECUTABLE}" ls-files -- "*.cpp" "*.h"
    WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_VARIABLE files
    RESULT_VARIABLE listed
    OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT listed EQUAL 0)
    message(FATAL_ERROR "format: ${SOURCE_DIR} is not a git checkout; its sources cannot be listed")
endif()
string(REPLACE "\n" ";" files "${files}")
list(LENGTH files count)
message(STATUS "format: ${count} files")
execute_process(
    COMMAND "${CLANG_FORMAT}" -i --style=file ${files}
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE formatted)
if(NOT formatted EQUAL 0)
    message(FATAL_ERROR "format: clang-format failed")
endif()
