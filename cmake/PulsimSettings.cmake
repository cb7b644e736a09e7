# The warnings every target is built with; PULSIM_WERROR (on in CI) makes
# them errors. The few targets that must not take the common settings below
# (a preloaded library, a bare helper) still use these.
set(PULSIM_WARNINGS -Wall -Wextra $<$<BOOL:${PULSIM_WERROR}>:-Werror>)

# One interface target carries the compiler settings every Pulsim target shares.
add_library(pulsim_common_cfg INTERFACE)
target_compile_options(pulsim_common_cfg INTERFACE ${PULSIM_WARNINGS})
target_compile_definitions(pulsim_common_cfg INTERFACE
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS)
target_include_directories(pulsim_common_cfg INTERFACE ${PROJECT_SOURCE_DIR})

# AddressSanitizer and ThreadSanitizer cannot share one program: each is a
# build directory of its own.
if(PULSIM_SANITIZE AND PULSIM_TSAN)
    message(FATAL_ERROR "PULSIM_SANITIZE and PULSIM_TSAN cannot be on together: AddressSanitizer and "
                        "ThreadSanitizer exclude each other. Configure one build directory for each.")
endif()

if(PULSIM_SANITIZE)
    target_compile_options(pulsim_common_cfg INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(pulsim_common_cfg INTERFACE -fsanitize=address,undefined)
endif()
if(PULSIM_TSAN)
    target_compile_options(pulsim_common_cfg INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(pulsim_common_cfg INTERFACE -fsanitize=thread)
endif()

# Tests that run worker threads carry the label "threads"; this target builds
# just them, for the ThreadSanitizer run.
add_custom_target(pulsim_threaded_tests)

# pulsim_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <s>])
# One test executable per test file, run offscreen with the locale fixed so
# results never depend on the machine the suite runs on, and with the user's
# configuration and data folders inside the build tree, so that no test can
# reach the real user's (autostart entries, menu launchers, the registry store).
function(pulsim_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE pulsim_common_cfg Qt6::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    if("threads" IN_LIST ARG_LABELS)
        add_dependencies(pulsim_threaded_tests ${name})
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;TZ=UTC;QT_LOGGING_RULES=qt.qpa.*=false;XDG_CONFIG_HOME=${PROJECT_BINARY_DIR}/test-home/${name}/config;XDG_DATA_HOME=${PROJECT_BINARY_DIR}/test-home/${name}/share")
endfunction()

# `format` rewrites the project's sources in the style of .clang-format.
# clang-format is needed only for this target, never to build.
find_program(PULSIM_CLANG_FORMAT NAMES clang-format clang-format-14)
if(PULSIM_CLANG_FORMAT)
    add_custom_target(format
        COMMAND ${CMAKE_COMMAND} -DCLANG_FORMAT=${PULSIM_CLANG_FORMAT} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                -P ${PROJECT_SOURCE_DIR}/cmake/Format.cmake
        COMMENT "Formatting the sources with ${PULSIM_CLANG_FORMAT}"
        VERBATIM)
else()
    add_custom_target(format
        COMMAND ${CMAKE_COMMAND} -E echo "format: clang-format is not installed (apt-get install clang-format)"
        COMMAND ${CMAKE_COMMAND} -E false
        VERBATIM)
endif()
