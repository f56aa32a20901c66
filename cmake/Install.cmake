# What `cmake --install` and `cpack -G DEB` put on a desktop: the executable, the menu
# entry (named like the MPRIS DesktopEntry), the application icon and the icon font.
include(GNUInstallDirs)

install(TARGETS zandole RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Application)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/zandole.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT Application)
install(FILES ${CMAKE_SOURCE_DIR}/src/Assets/icons/zandole.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT Application)
foreach(size 16 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/src/Assets/icons/zandole-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME zandole.png
            COMPONENT Application)
endforeach()

# The icon font: a plain install copies it beside the application, where start-up loads it
# when the system lacks it. The package leaves the copy out and depends on Debian's font
# package instead, which puts it on the system.
set(ZANDOLE_ICON_FONT /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
if(EXISTS ${ZANDOLE_ICON_FONT})
    install(FILES ${ZANDOLE_ICON_FONT} DESTINATION ${CMAKE_INSTALL_DATADIR}/zandole/fonts COMPONENT IconFont)
endif()

set(CPACK_PACKAGE_NAME zandole)
set(CPACK_PACKAGE_VENDOR "Zandole")
set(CPACK_PACKAGE_CONTACT "Zandole developers <zandole@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop music client for the Ormelo social network")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Application;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# QML modules, the icon font, libmpv and libcurl are loaded at run time, so no library
# dependency names them (curl 7.85 brought the protocol lists the requests set).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtquick-templates, qml6-module-qtqml-workerscript, qml6-module-qtqml-models, qml6-module-qtqml, qml6-module-qtwebengine, qml6-module-qtwebchannel, fonts-material-design-icons-iconfont, libmpv2, libcurl4 (>= 7.85.0)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
include(CPack)
