# SPDX-License-Identifier: MIT
# Two layers for the include check's own test: low/low.cpp includes a header of the layer
# above it and a file of no layer, and high/ includes only what it links.
set(QUELLOR_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}")
set(QUELLOR_LAYERS low high)
set(QUELLOR_LAYER_low_SOURCES low/low.h low/low.cpp)
set(QUELLOR_LAYER_low_LINKS Qt6::Core)
set(QUELLOR_LAYER_high_SOURCES high/high.h high/high.cpp)
set(QUELLOR_LAYER_high_LINKS low Qt6::Core)
