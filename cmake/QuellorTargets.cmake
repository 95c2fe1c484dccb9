# SPDX-License-Identifier: MIT
# Settings shared by every target that holds our own code.

include("${CMAKE_CURRENT_LIST_DIR}/QuellorLayers.cmake")

set(QUELLOR_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)

# Applies our warning level, the strict string handling and the optional sanitizers.
function(quellor_configure_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII
        QT_NO_CAST_TO_ASCII
        QT_NO_CAST_FROM_BYTEARRAY
        QT_NO_URL_CAST_FROM_STRING
        QT_USE_QSTRINGBUILDER)
    target_include_directories(${target} PUBLIC
        "${PROJECT_SOURCE_DIR}"
        "${PROJECT_BINARY_DIR}/generated")
    if(QUELLOR_SANITIZE)
        target_compile_options(${target} PRIVATE ${QUELLOR_SANITIZER_FLAGS})
        target_link_options(${target} PUBLIC ${QUELLOR_SANITIZER_FLAGS})
    endif()
    if(QUELLOR_FUZZ)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()

# One layer of the application: an object library whose objects end up in App.
function(quellor_add_layer target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
    add_library(${target} OBJECT ${ARG_SOURCES})
    quellor_configure_target(${target})
    target_link_libraries(${target} PUBLIC ${ARG_LINK})
    quellor_declare_layer(${target})
endfunction()

# A test executable registered with CTest. LABELS "logic" marks tests that need no
# display, keyring or network; the sanitizer build runs those.
function(quellor_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK;LABELS;LAUNCHER;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    quellor_configure_target(${name})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LINK})
    add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
        LABELS "${ARG_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}")
endfunction()
