# The program's own modules (the video recorder, the window system), loaded by
# outputs/module_loader.cpp from one place: installed in the library folder
# (LIBDIR/starlit-advert), and in the build folder at the same place below its top, where the
# program is built.
include(GNUInstallDirs)
set(STARLIT_MODULE_DIR "${CMAKE_INSTALL_LIBDIR}/starlit-advert")
# Where the program looks for them, relative to its own folder: the program built at the top of
# the build folder (beside CMakeCache.txt) at the build folder's modules; any other, taken to be
# installed, at the modules' place as the install puts them (BINDIR to LIBDIR/starlit-advert).
# Both are relative, so that no build folder's name is compiled into the program (a package built
# in two folders is the same package).
file(RELATIVE_PATH STARLIT_MODULE_DIR_INSTALLED "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}/starlit-advert")

# starlit_module(TARGET NAME file LOADER target ENTRY macro PREFIX name BOUNDARY glob...): TARGET,
# a MODULE library, built as LIBDIR/starlit-advert/NAME.so and installed there, with the build's
# identity that it and the LOADER (the program's side that loads it) both carry, as
# STARLIT_BUILD_IDENTITY, and its entry point's name, PREFIX with the identity's hash, as the macro
# ENTRY. The identity is the version and a hash of the headers whose types cross between the
# program and the module (the BOUNDARY's) and of the compiler: a module of another build is
# refused by name before any of its code is called. Any change to those headers configures again,
# and both sides take the new identity. Whatever builds the loader builds the module too.
function(starlit_module target)
  cmake_parse_arguments(PARSE_ARGV 1 MODULE "" "NAME;LOADER;ENTRY;PREFIX" "BOUNDARY")
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${MODULE_NAME} PREFIX ""
                        LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/${STARLIT_MODULE_DIR}"
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  install(TARGETS ${target} LIBRARY DESTINATION "${STARLIT_MODULE_DIR}")
  file(GLOB headers CONFIGURE_DEPENDS ${MODULE_BOUNDARY})
  list(SORT headers)
  set(boundary "${PROJECT_VERSION} ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
  foreach(header IN LISTS headers)
    file(SHA256 "${header}" header_hash)
    file(RELATIVE_PATH header_name "${PROJECT_SOURCE_DIR}" "${header}")
    string(APPEND boundary " ${header_name}:${header_hash}")
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${headers})
  string(SHA256 hash "${boundary}")
  string(SUBSTRING "${hash}" 0 16 hash)
  set(identity STARLIT_BUILD_IDENTITY="${PROJECT_VERSION}+${hash}" ${MODULE_ENTRY}=${MODULE_PREFIX}_${hash})
  target_compile_definitions(${target} PRIVATE ${identity})
  target_compile_definitions(${MODULE_LOADER} PRIVATE ${identity})
  add_dependencies(${MODULE_LOADER} ${target})
endfunction()
