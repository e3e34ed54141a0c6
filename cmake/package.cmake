# What `cmake --install` puts beside the program (the desktop's menu entry, its icons in the hicolor
# sizes, the AppStream data for software centres), and the Debian package made of all of it
# (`make deb`: CPack, configured with -DSTARLIT_DEBIAN=ON and the prefix /usr).
include(GNUInstallDirs)
option(STARLIT_DEBIAN "Install as a Debian package wants: the manual page gzipped, the copyright file" OFF)

set(starlit_app_id org.starlitcove.StarlitAdvert)
install(FILES ${PROJECT_SOURCE_DIR}/data/${starlit_app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/${starlit_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${size}x${size}/starlit-advert.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

if(NOT STARLIT_DEBIAN)
  return()
endif()

# Debian keeps manual pages gzipped (-n: no name or time inside, so the same page gives the same
# bytes), each package's copyright file in its documentation folder, and programs in section 6 in
# /usr/games (make deb sets CMAKE_INSTALL_BINDIR to games). The page is installed
# by app/ before this runs.
install(CODE "execute_process(COMMAND gzip -9nf \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man6/starlit-advert.6\" COMMAND_ERROR_IS_FATAL ANY)")
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/starlit-advert)
install(FILES ${PROJECT_SOURCE_DIR}/data/changelog DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/starlit-advert RENAME changelog)
install(CODE "execute_process(COMMAND gzip -9nf \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/starlit-advert/changelog\" COMMAND_ERROR_IS_FATAL ANY)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME starlit-advert)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Starlit Cove BBS <sysop@starlitcove.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-running advert of a dial-up bulletin board")
# The lines after the summary; CPack indents them by one space, as the control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"A faithful, modern rendition of a DOS-era self-running advert for the
dial-up bulletin board THE STARLIT COVE BBS: a field of stars streams past
a line-drawn logo whose colours drift through the VGA palette, while a
ticker of short messages urges you to call.
.
It runs in a desktop window, inside a terminal (over SSH too) or as an X
screensaver, and records itself to GIF, MP4 and WebM.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies are those of the shared libraries the program links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The folders the package owns are Debian's own: 0755, owned by root.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
include(CPack)
