# Checks that every #include of the given files that names a header of the program, "..." or <...>
# alike, names a header of a layer the files may use. System and library headers (<cstdio>,
# <SDL.h>, <libavcodec/avcodec.h>) name no folder of the program and are left alone.
# Run by the build (cmake -P) before each library is compiled:
#   -DLAYER=name -DFILES=a.cpp;b.hpp -DMAY_INCLUDE=prefix;prefix -DSTAMP=file
# A prefix ending in / allows a folder, any other names one header.
cmake_policy(SET CMP0057 NEW)
set(program_folders advert app display keyboard machine outputs process services)
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" included "${line}")
    string(REGEX MATCH "^[^/]+" folder "${included}")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<" AND NOT folder IN_LIST program_folders)
      continue()
    endif()
    set(allowed FALSE)
    foreach(prefix IN LISTS MAY_INCLUDE)
      string(LENGTH "${prefix}" length)
      string(SUBSTRING "${included}" 0 ${length} start)
      if(start STREQUAL prefix)
        set(allowed TRUE)
      endif()
    endforeach()
    if(NOT allowed)
      message(FATAL_ERROR "${file} includes \"${included}\", which runs against the layers: "
                          "${LAYER} may include only ${MAY_INCLUDE} (see docs/ARCHITECTURE.md)")
    endif()
  endforeach()
endforeach()
if(STAMP)
  file(WRITE "${STAMP}" "")
endif()
