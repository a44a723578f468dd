# A part of the build that lacks a package stops the configure with the
# Debian package to install and what the part uses it for, where a CMake
# module would only say "Could NOT find".
#   nx_require_package(<variable true when found> <Debian package> <what for>)
function(nx_require_package found package purpose)
  if(NOT ${found})
    message(FATAL_ERROR "${package} is missing: ${purpose}.\n"
      "On Debian install it with: bash scripts/install-deps.sh build (or apt-get install ${package})")
  endif()
endfunction()
