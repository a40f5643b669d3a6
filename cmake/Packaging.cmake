# Installation rules and packages: a Debian package on Linux (cpack -G DEB,
# scripts/package), a zip of the programs on Windows (cpack -G ZIP).
#
# Linux layout: the programs live in /usr/lib/tavio, their program folder,
# where the desktop tool and `tavio-cli firmware-update` look for the five
# firmware script files; /usr/bin holds links to them.
set(TAVIO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(CPACK_PACKAGE_NAME tavio)
set(CPACK_PACKAGE_VENDOR Melk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration and service tool for the Tavio remote relay controller")
set(CPACK_PACKAGE_CONTACT "Tavio developers <tavio@melk.invalid>")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  foreach(program tavio tavio-cli)
    if(TARGET ${program})
      install(TARGETS ${program} RUNTIME DESTINATION .)
    endif()
  endforeach()
  if(TARGET tavio-paper)
    # Beside tavio-cli.exe, which loads it from its own folder.
    install(TARGETS tavio-paper LIBRARY DESTINATION .)
  endif()
  # Where the firmware files go on Windows, in Italian for the technician.
  install(FILES ${TAVIO_PACKAGING_DIR}/windows/LEGGIMI-firmware.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME tavio-${PROJECT_VERSION}-windows-x86_64)
  include(CPack)
  return()
endif()

set(TAVIO_PROGRAM_FOLDER lib/tavio)
set(TAVIO_DOC_FOLDER share/doc/tavio)
set(TAVIO_STAGE ${CMAKE_BINARY_DIR}/packaging)

foreach(program tavio tavio-cli tavio-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${TAVIO_PROGRAM_FOLDER})
    file(MAKE_DIRECTORY ${TAVIO_STAGE}/bin)
    file(CREATE_LINK ../${TAVIO_PROGRAM_FOLDER}/${program} ${TAVIO_STAGE}/bin/${program} SYMBOLIC)
    install(FILES ${TAVIO_STAGE}/bin/${program} DESTINATION bin)
  endif()
endforeach()

if(TARGET tavio-paper)
  # In the program folder, where tavio-cli loads it from.
  install(TARGETS tavio-paper LIBRARY DESTINATION ${TAVIO_PROGRAM_FOLDER})
endif()

if(TARGET tavio)
  # The desktop file is named after the taskbar identity, so that desktops
  # group the tool's windows under it.
  install(FILES ${PROJECT_SOURCE_DIR}/res/Melk.Tavio.01_11.desktop DESTINATION share/applications)
  foreach(size 16 32 48)
    install(FILES ${PROJECT_SOURCE_DIR}/res/images/tavio-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME tavio.png)
  endforeach()
endif()

# Man pages, compressed as Debian keeps them (-n: no time stamp inside).
find_program(TAVIO_GZIP gzip REQUIRED)
set(TAVIO_MAN_PAGES)
foreach(page tavio-cli.1 tavio-sim.1)
  add_custom_command(OUTPUT ${TAVIO_STAGE}/${page}.gz
                     COMMAND ${TAVIO_GZIP} -9n -c ${TAVIO_PACKAGING_DIR}/${page} > ${TAVIO_STAGE}/${page}.gz
                     DEPENDS ${TAVIO_PACKAGING_DIR}/${page} VERBATIM)
  list(APPEND TAVIO_MAN_PAGES ${TAVIO_STAGE}/${page}.gz)
endforeach()
add_custom_target(tavio_man_pages ALL DEPENDS ${TAVIO_MAN_PAGES})
install(FILES ${TAVIO_MAN_PAGES} DESTINATION share/man/man1)

install(FILES ${TAVIO_PACKAGING_DIR}/README.firmware ${TAVIO_PACKAGING_DIR}/README.Debian
        DESTINATION ${TAVIO_DOC_FOLDER})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(TAVIO_DEBIAN_DEPENDS)
if(TARGET tavio)
  # Beyond the libraries dpkg-shlibdeps finds: Qt's platform plugins, without
  # which no window opens (libqt6gui6 only recommends them), and Qt's Italian
  # texts for its own buttons.
  list(APPEND TAVIO_DEBIAN_DEPENDS qt6-qpa-plugins)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
endif()
if(TARGET tavio_report)
  # The labels' QR codes (report/): libqrencode's runtime, named here as well
  # as by dpkg-shlibdeps, so that the paper output never lacks it.
  list(APPEND TAVIO_DEBIAN_DEPENDS libqrencode4)
endif()
list(JOIN TAVIO_DEBIAN_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The summary above is the synopsis line; this is the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The Tavio is a remote relay controller at an electricity supply point,
commanded by SMS. Connected to the device's serial port, this tool edits and
keeps its configuration, reads and sends it, reads and clears its command log,
restores factory settings, reads the firmware version and SIM number, runs a
test mode that switches the relay, and updates the device's firmware scripts.
.
The package holds the desktop tool (tavio, Italian user interface), the
scriptable front end tavio-cli and the device simulator tavio-sim.")
include(CPack)
