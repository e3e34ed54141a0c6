# The layers of the program and what each may include; the build refuses an include that runs
# against them (see docs/ARCHITECTURE.md).

# One warning policy for every target the build makes, the program's, the tests', the benchmarks'
# and the tools' alike (link_libraries: every target created after this, in every folder below),
# and for the fuzzers, which clang++ builds outside CMake's targets.
set(STARLIT_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow)
if(STARLIT_WERROR)
  list(APPEND STARLIT_WARNING_FLAGS -Werror)
endif()
add_library(starlit_warnings INTERFACE)
target_compile_options(starlit_warnings INTERFACE ${STARLIT_WARNING_FLAGS})
link_libraries(starlit_warnings)

# starlit_layer(TARGET MAY_INCLUDE prefix...): the target's sources and the headers of its folder
# may include only headers under these prefixes (a prefix ending in / is a folder).
function(starlit_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 LAYER "" "" "MAY_INCLUDE")
  get_target_property(type ${target} TYPE)
  set(files "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      list(APPEND files "${path}")
    endforeach()
  endif()
  file(GLOB headers "${CMAKE_CURRENT_SOURCE_DIR}/*.hpp")
  list(APPEND files ${headers})
  list(REMOVE_DUPLICATES files)
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.layer")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} "-DLAYER=${target}" "-DFILES=${files}" "-DMAY_INCLUDE=${LAYER_MAY_INCLUDE}"
            "-DSTAMP=${stamp}" -P "${PROJECT_SOURCE_DIR}/cmake/check-includes.cmake"
    DEPENDS ${files} "${PROJECT_SOURCE_DIR}/cmake/check-includes.cmake"
    COMMENT "Checking the includes of ${target} against the layers" VERBATIM)
  add_custom_target(${target}_layer DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_layer)
endfunction()

# What each layer may include, from the bottom up.
set(STARLIT_PROCESS process/)
set(STARLIT_DISPLAY_MODEL display/)
set(STARLIT_KEYBOARD keyboard/)
set(STARLIT_OUTPUT_API outputs/output.hpp outputs/while_open.hpp outputs/fit.hpp outputs/terminal_writes.hpp ${STARLIT_PROCESS} ${STARLIT_DISPLAY_MODEL} ${STARLIT_KEYBOARD})
