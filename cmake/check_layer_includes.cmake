# SPDX-License-Identifier: MIT
# cmake -DMANIFEST=layers.cmake -P check_layer_includes.cmake
# Fails, naming each one, when a layer's file includes a header of a layer it does not
# link, or a file of the repository that belongs to no layer.

cmake_minimum_required(VERSION 3.25)
include("${MANIFEST}")

foreach(layer IN LISTS QUELLOR_LAYERS)
    foreach(file IN LISTS QUELLOR_LAYER_${layer}_SOURCES)
        if(DEFINED "owner_${file}")
            message(SEND_ERROR "${file} is listed in both ${owner_${file}} and ${layer}")
        endif()
        set("owner_${file}" ${layer})
    endforeach()
endforeach()

# The layers each layer sees_ itself and every layer it links, directly or through them.
foreach(layer IN LISTS QUELLOR_LAYERS)
    set(seen ${layer})
    set(queue ${layer})
    while(queue)
        list(POP_FRONT queue current)
        foreach(link IN LISTS QUELLOR_LAYER_${current}_LINKS)
            if(link IN_LIST QUELLOR_LAYERS AND NOT link IN_LIST seen)
                list(APPEND seen ${link})
                list(APPEND queue ${link})
            endif()
        endforeach()
    endwhile()
    set("sees_${layer}" ${seen})
endforeach()

set(violations 0)
foreach(layer IN LISTS QUELLOR_LAYERS)
    foreach(file IN LISTS QUELLOR_LAYER_${layer}_SOURCES)
        file(STRINGS "${QUELLOR_SOURCE_ROOT}/${file}" lines
            REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
        cmake_path(GET file PARENT_PATH folder)
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included
                "${line}")
            # Headers are named from the repository root; a bare name is one beside the file.
            if(EXISTS "${QUELLOR_SOURCE_ROOT}/${folder}/${included}"
               AND NOT IS_DIRECTORY "${QUELLOR_SOURCE_ROOT}/${folder}/${included}")
                cmake_path(APPEND folder "${included}" OUTPUT_VARIABLE target)
                cmake_path(NORMAL_PATH target)
            elseif(EXISTS "${QUELLOR_SOURCE_ROOT}/${included}")
                set(target "${included}")
            else()
                continue() # generated: the version header, moc files
            endif()
            if(NOT DEFINED "owner_${target}")
                message(SEND_ERROR "${file} (${layer}) includes ${target}, which is in no layer")
                math(EXPR violations "${violations} + 1")
            elseif(NOT "${owner_${target}}" IN_LIST "sees_${layer}")
                message(SEND_ERROR "${file} (${layer}) includes ${target} of "
                    "${owner_${target}}, which ${layer} does not link")
                math(EXPR violations "${violations} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()

list(LENGTH QUELLOR_LAYERS count)
if(violations GREATER 0)
    message(FATAL_ERROR "${violations} include(s) cross the layers")
endif()
message(STATUS "Includes of ${count} layers follow their links")
