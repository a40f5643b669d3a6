# mingw-w64's C++ runtime DLLs (libstdc++, libgcc, winpthread) of this
# compiler, for programs that link the runtime dynamically.

# Sets <dlls_var> to the three DLLs and <dirs_var> to their folders.
function(tavio_mingw_runtime_dlls dlls_var dirs_var)
  set(dlls)
  set(dirs)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      # Not in the compiler's own folders: the sysroot's.
      find_file(found ${dll} PATHS ${CMAKE_FIND_ROOT_PATH} PATH_SUFFIXES lib bin NO_CACHE)
      set(path "${found}")
      unset(found)
    endif()
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "mingw runtime ${dll} not found")
    endif()
    get_filename_component(path "${path}" REALPATH)
    list(APPEND dlls ${path})
    get_filename_component(folder "${path}" DIRECTORY)
    list(APPEND dirs ${folder})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set(${dlls_var} ${dlls} PARENT_SCOPE)
  set(${dirs_var} ${dirs} PARENT_SCOPE)
endfunction()

# Writes wine-path next to the build's wine-run: the folders, as drive Z:
# (the Unix root) paths, where Wine looks for the DLLs of the build's programs.
function(tavio_write_wine_path)
  set(wine_path)
  foreach(folder ${ARGN})
    string(REPLACE "/" "\\" folder "Z:${folder}")
    list(APPEND wine_path "${folder}")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/wine-path "${wine_path}\n")
endfunction()
