# kivo_optional_part(OPTION DOC PACKAGE NAME DEBIAN_PACKAGE)
#
# A part of the build that needs a tool the library itself does not (GoogleTest, Google
# Benchmark). Asked for (-DOPTION=ON, or set by an including project), it is built, and the
# configure stops naming the Debian package to install when PACKAGE is missing. Asked to be
# left out, it is. Not asked about, it is built only when this is the top-level project and
# PACKAGE is found, so installing the library, or using it as a subproject, needs none of
# these tools.
macro(kivo_optional_part option doc package name debian_package)
  set(_kivo_default OFF)
  if(NOT DEFINED ${option})
    if(KIVO_TOP_LEVEL)
      find_package(${package} QUIET)
      if(${package}_FOUND)
        set(_kivo_default ON)
      endif()
    endif()
  endif()
  option(${option} "${doc}" ${_kivo_default})
  if(${option})
    find_package(${package} QUIET)
    if(NOT ${package}_FOUND)
      message(FATAL_ERROR "kivo: ${option} needs ${name}: install ${debian_package}, "
        "or configure with -D${option}=OFF")
    endif()
  endif()
endmacro()
