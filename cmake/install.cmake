# What `cmake --install` puts where, and the Debian package that CPack makes of it
# (`make package`). Included from the top CMakeLists.txt after the program's targets.
include(GNUInstallDirs)

# The reverse-DNS name that the desktop entry and the AppStream file share.
set(PIXALUNE_APP_ID "fr.orvandine.pixalune")
# No licence has been granted for the program yet: all rights stay with its author.
# Its text in resources/package/copyright.in changes with it.
set(PIXALUNE_LICENSE "LicenseRef-proprietary")
set(PIXALUNE_MAINTAINER "Orvandine <contact@orvandine.fr>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")
# The day of this version's release (AppStream and the package's changelog).
set(PIXALUNE_RELEASE_DATE "2026-12-16")

set(PIXALUNE_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${PIXALUNE_PACKAGE_FILES})

# Debian's changelog dates are in the RFC 2822 form.
execute_process(COMMAND date -u -R -d "${PIXALUNE_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE PIXALUNE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

configure_file(resources/${PIXALUNE_APP_ID}.metainfo.xml.in
               ${PIXALUNE_PACKAGE_FILES}/${PIXALUNE_APP_ID}.metainfo.xml @ONLY)
configure_file(resources/package/copyright.in ${PIXALUNE_PACKAGE_FILES}/copyright @ONLY)
configure_file(resources/package/changelog.in ${PIXALUNE_PACKAGE_FILES}/changelog @ONLY)

# Manual pages and changelogs are installed compressed, without a time stamp in the
# gzip header so that two builds give the same bytes.
set(PIXALUNE_GZIPPED)
foreach(pair "${CMAKE_CURRENT_SOURCE_DIR}/resources/pixalune.1|pixalune.1.gz"
             "${PIXALUNE_PACKAGE_FILES}/changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 input)
  list(GET pair 1 output)
  add_custom_command(OUTPUT ${PIXALUNE_PACKAGE_FILES}/${output}
                     COMMAND gzip -9nc ${input} > ${PIXALUNE_PACKAGE_FILES}/${output}
                     DEPENDS ${input})
  list(APPEND PIXALUNE_GZIPPED ${PIXALUNE_PACKAGE_FILES}/${output})
endforeach()
add_custom_target(pixalune_gzipped_docs ALL DEPENDS ${PIXALUNE_GZIPPED})

install(TARGETS pixalune RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS pixalune_program RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/pixalune)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES resources/icons/pixalune-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME pixalune.png)
endforeach()
# KWin lets a program use its restricted interfaces (the window picture) only when
# the program's /proc/<pid>/exe is the Exec= of a desktop entry that lists them: the
# installed entry names the resident program (the one the `pixalune` launcher becomes)
# by its absolute path. The prefix is the one given at install time
# (`cmake --install --prefix`, the package's /usr).
install(CODE "set(PIXALUNE_ENTRY_SOURCE \"${CMAKE_CURRENT_SOURCE_DIR}/resources/${PIXALUNE_APP_ID}.desktop\")
              set(PIXALUNE_ENTRY_OUTPUT \"${PIXALUNE_PACKAGE_FILES}/applications/${PIXALUNE_APP_ID}.desktop\")
              set(PIXALUNE_ENTRY_PROGRAM_DIR \"${CMAKE_INSTALL_LIBEXECDIR}/pixalune\")")
install(SCRIPT cmake/write_desktop_entry.cmake)
install(FILES ${PIXALUNE_PACKAGE_FILES}/applications/${PIXALUNE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PIXALUNE_PACKAGE_FILES}/${PIXALUNE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PIXALUNE_PACKAGE_FILES}/pixalune.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PIXALUNE_PACKAGE_FILES}/copyright ${PIXALUNE_PACKAGE_FILES}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pixalune)

# The Debian package. Its Depends come from the program's shared libraries
# (dpkg-shlibdeps). The icon cache, the desktop database, the AppStream cache and
# the manual's index are refreshed by the file triggers of the packages that own
# them, so the package needs no maintainer script.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pixalune)
set(CPACK_PACKAGE_VENDOR Orvandine)
set(CPACK_PACKAGE_CONTACT "${PIXALUNE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen capture from the notification area")
set(CPACK_PACKAGE_DESCRIPTION
    "Pixalune is a small resident screen-capture tool that starts hidden in the\n"
    "notification area. Print Screen captures the whole screen, Alt+Print Screen\n"
    "the active window, and a rectangle can be dragged over a frozen picture of\n"
    "the screen. Every capture goes to the clipboard and into the program's window,\n"
    "where it can be inverted, printed or saved as JPEG, BMP, GIF or PNG. The\n"
    "interface speaks French or English.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PIXALUNE_WEBSITE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not linked, but wanted: Qt's own French texts for the save and print dialogs, and
# the metric-compatible Arial that the window's absolute layout is measured with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-liberation")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
