# What `cmake --install` puts beside the program: the desktop's menu entry, its icons in the
# hicolor sizes, the AppStream data for software centres, and the settings xscreensaver shows for
# it (share/xscreensaver/config, where xscreensaver's settings read a hack's description and
# options). The Debian package (debian/, `make deb`) is made of the same install.
include(GNUInstallDirs)

set(starlit_app_id org.starlitcove.StarlitAdvert)
install(FILES ${PROJECT_SOURCE_DIR}/data/${starlit_app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/${starlit_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${size}x${size}/starlit-advert.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/data/starlit-advert.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
