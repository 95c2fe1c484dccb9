# SPDX-License-Identifier: MIT
# The include check: every target named here is a layer, and a layer's files may include
# only headers of its own and of the layers it links (directly or through them), as its
# LINK list declares. The test layer_includes runs the check over the manifest written here.

# Marks a target defined elsewhere (the host's libraries, the program) as a layer too.
function(quellor_declare_layer target)
    set_property(GLOBAL APPEND PROPERTY QUELLOR_LAYERS ${target})
endfunction()

# Writes every layer's source files and linked targets to `output`, once all are defined.
function(quellor_write_layer_manifest output)
    get_property(layers GLOBAL PROPERTY QUELLOR_LAYERS)
    set(text "set(QUELLOR_SOURCE_ROOT \"${PROJECT_SOURCE_DIR}\")\n")
    string(APPEND text "set(QUELLOR_LAYERS ${layers})\n")
    foreach(layer IN LISTS layers)
        get_target_property(dir ${layer} SOURCE_DIR)
        get_target_property(sources ${layer} SOURCES)
        get_target_property(type ${layer} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(links ${layer} INTERFACE_LINK_LIBRARIES)
        else()
            get_target_property(links ${layer} LINK_LIBRARIES)
        endif()
        set(files "")
        foreach(source IN LISTS sources)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" NORMALIZE)
            cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source}" NORMALIZE inside)
            # Generated files (resources, moc) live in the build tree, often inside the source tree.
            cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${source}" NORMALIZE generated)
            if(inside AND NOT generated AND source MATCHES "\\.(h|cpp)$")
                cmake_path(RELATIVE_PATH source BASE_DIRECTORY "${PROJECT_SOURCE_DIR}")
                list(APPEND files "${source}")
            endif()
        endforeach()
        if(NOT links)
            set(links "")
        endif()
        string(APPEND text "set(QUELLOR_LAYER_${layer}_SOURCES ${files})\n")
        string(APPEND text "set(QUELLOR_LAYER_${layer}_LINKS ${links})\n")
    endforeach()
    file(GENERATE OUTPUT "${output}" CONTENT "${text}")
endfunction()
