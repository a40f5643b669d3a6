# What tavio.exe needs beside it on Windows, in the layout of the installed
# program folder (scripts/package --windows stages it with `cmake --install`):
#
#   tavio.exe, tavio-cli.exe, README-firmware.txt
#   Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll     the Qt this build links
#   libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll   mingw's runtime
#   plugins/platforms/qwindows.dll, qoffscreen.dll, plugins/styles/...
#   translations/qtbase_it.qm                   Qt's own texts in Italian
#   qt.conf                                     tells Qt the three folders
#
# In cross builds it also writes wine-path next to wine-run: the folders the
# build's own programs take those DLLs from when they run under Wine.

# mingw's runtime DLLs, wherever this compiler keeps them.
set(TAVIO_WINDOWS_RUNTIME_DLLS)
set(TAVIO_WINDOWS_DLL_DIRS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    # Not in the compiler's own folders: the sysroot's.
    find_file(path_${dll} ${dll} PATHS /usr/${CMAKE_LIBRARY_ARCHITECTURE} PATH_SUFFIXES lib bin
              NO_CACHE)
    set(path ${path_${dll}})
  endif()
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "mingw runtime ${dll} not found")
  endif()
  get_filename_component(path "${path}" REALPATH)
  list(APPEND TAVIO_WINDOWS_RUNTIME_DLLS ${path})
  get_filename_component(folder "${path}" DIRECTORY)
  list(APPEND TAVIO_WINDOWS_DLL_DIRS ${folder})
endforeach()

get_target_property(TAVIO_QT_CORE_DLL Qt6::Core LOCATION)
get_filename_component(TAVIO_QT_BIN_DIR "${TAVIO_QT_CORE_DLL}" DIRECTORY)
list(APPEND TAVIO_WINDOWS_DLL_DIRS ${TAVIO_QT_BIN_DIR})
list(REMOVE_DUPLICATES TAVIO_WINDOWS_DLL_DIRS)
if(CMAKE_CROSSCOMPILING)
  # Wine's search path for DLLs, as drive Z: (the Unix root) paths.
  set(wine_path)
  foreach(folder ${TAVIO_WINDOWS_DLL_DIRS})
    string(REPLACE "/" "\\" folder "Z:${folder}")
    list(APPEND wine_path "${folder}")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/wine-path "${wine_path}\n")
endif()

# The Italian translation of Qt's own texts: Debian's qt6-translations-l10n.
find_file(TAVIO_QTBASE_IT qtbase_it.qm PATHS /usr/share/qt6/translations NO_CMAKE_FIND_ROOT_PATH
          DOC "Qt's Italian texts (qt6-translations-l10n)")
if(NOT TAVIO_QTBASE_IT)
  message(FATAL_ERROR "qtbase_it.qm not found: apt-get install qt6-translations-l10n")
endif()

set(TAVIO_WINDOWS_QT_DLLS)
foreach(module Core Gui Widgets)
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
