# The libraries built for Windows from Debian's sources into the per-user
# cache beside Qt (scripts/setup-windows-qrencode, scripts/setup-windows-sqlite):
#
#   tavio_link_windows_cache_library(TARGET MODULE FOLDER PREFIX_VARIABLE SCRIPT)
#
# links TARGET with the static library of pkg-config module MODULE installed
# in ${TAVIO_QT_CACHE:-${XDG_CACHE_HOME:-~/.cache}/tavio}/FOLDER, found
# through that prefix's own pkg-config file only, never the host's. The
# prefix is the cache variable PREFIX_VARIABLE; SCRIPT is what makes it.
find_package(PkgConfig REQUIRED)

function(tavio_link_windows_cache_library target module folder prefix_variable script)
  if(DEFINED ENV{TAVIO_QT_CACHE})
    set(cache $ENV{TAVIO_QT_CACHE})
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(cache $ENV{XDG_CACHE_HOME}/tavio)
  else()
    set(cache $ENV{HOME}/.cache/tavio)
  endif()
  set(${prefix_variable} ${cache}/${folder} CACHE PATH "${module} built for Windows (${script})")
  set(prefix ${${prefix_variable}})
  if(NOT EXISTS ${prefix}/lib/pkgconfig/${module}.pc)
    message(FATAL_ERROR "${module} for Windows not found in ${prefix}: run ${script}")
  endif()
  set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  string(MAKE_C_IDENTIFIER ${module} found)
  string(TOUPPER ${found} found)
  pkg_check_modules(${found} REQUIRED ${module})
  target_include_directories(${target} PRIVATE ${${found}_STATIC_INCLUDE_DIRS})
  target_link_libraries(${target} PRIVATE ${${found}_STATIC_LDFLAGS})
endfunction()
