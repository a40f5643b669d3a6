# What tavio.exe needs beside it on Windows, in the layout of the installed
# program folder (scripts/package --windows stages it with `cmake --install`):
#
#   tavio.exe, tavio-cli.exe, LEGGIMI-firmware.txt
#   tavio-paper.dll                             tavio-cli's --pdf and --labels
#   Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll     the Qt this build links
#   Qt6PrintSupport.dll                         (with the paper output)
#   libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll   mingw's runtime
#   plugins/platforms/qwindows.dll, qoffscreen.dll, plugins/styles/...
#   translations/qtbase_it.qm                   Qt's own texts in Italian
#   qt.conf                                     tells Qt the three folders
#
# In cross builds it also writes wine-path next to wine-run: the folders the
# build's own programs take those DLLs from when they run under Wine.

include(${CMAKE_CURRENT_LIST_DIR}/MingwRuntime.cmake)
tavio_mingw_runtime_dlls(TAVIO_WINDOWS_RUNTIME_DLLS TAVIO_WINDOWS_DLL_DIRS)

get_target_property(TAVIO_QT_CORE_DLL Qt6::Core LOCATION)
get_filename_component(TAVIO_QT_BIN_DIR "${TAVIO_QT_CORE_DLL}" DIRECTORY)
list(APPEND TAVIO_WINDOWS_DLL_DIRS ${TAVIO_QT_BIN_DIR})
list(REMOVE_DUPLICATES TAVIO_WINDOWS_DLL_DIRS)
if(CMAKE_CROSSCOMPILING)
  tavio_write_wine_path(${TAVIO_WINDOWS_DLL_DIRS})
endif()

# The Italian translation of Qt's own texts: Debian's qt6-translations-l10n.
find_file(TAVIO_QTBASE_IT qtbase_it.qm PATHS /usr/share/qt6/translations NO_CMAKE_FIND_ROOT_PATH
          DOC "Qt's Italian texts (qt6-translations-l10n)")
if(NOT TAVIO_QTBASE_IT)
  message(FATAL_ERROR "qtbase_it.qm not found: apt-get install qt6-translations-l10n")
endif()

set(TAVIO_WINDOWS_QT_MODULES Core Gui Widgets)
if(TARGET tavio_report)
  # The paper output prints through Qt's print support (Windows' printers are
  # inside its DLL, no plugin).
  find_package(Qt6 REQUIRED COMPONENTS PrintSupport)
  list(APPEND TAVIO_WINDOWS_QT_MODULES PrintSupport)
endif()
set(TAVIO_WINDOWS_QT_DLLS)
foreach(module ${TAVIO_WINDOWS_QT_MODULES})
  get_target_property(dll Qt6::${module} LOCATION)
  list(APPEND TAVIO_WINDOWS_QT_DLLS ${dll})
endforeach()

install(FILES ${TAVIO_WINDOWS_QT_DLLS} ${TAVIO_WINDOWS_RUNTIME_DLLS} DESTINATION .)
# The windows platform for the desktop, offscreen for runs without one (checks
# of the installed tool); the native Windows styles.
foreach(plugin QWindowsIntegrationPlugin:platforms QOffscreenIntegrationPlugin:platforms
               QWindowsVistaStylePlugin:styles)
  string(REPLACE ":" ";" parts ${plugin})
  list(GET parts 0 name)
  list(GET parts 1 kind)
  if(TARGET Qt6::${name})
    get_target_property(dll Qt6::${name} LOCATION)
    install(FILES ${dll} DESTINATION plugins/${kind})
  elseif(name STREQUAL "QWindowsIntegrationPlugin")
    message(FATAL_ERROR "Qt's windows platform plugin is missing from ${TAVIO_QT_BIN_DIR}/..")
  endif()
endforeach()
install(FILES ${TAVIO_QTBASE_IT} DESTINATION translations)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/qt.conf DESTINATION .)
