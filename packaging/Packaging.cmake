# Installs the documents and the bash completion beside the program, and
# describes what `make package` builds: a Debian package from a Linux build,
# a zip from a Windows build (CMake configured with the mingw toolchain).

# README's pictures go beside it, where its links look for them.
file(GLOB _bitloom_readme_pictures ${PROJECT_SOURCE_DIR}/doc/images/*.png)
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  install(FILES ${_bitloom_readme_pictures} DESTINATION doc/images)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${_bitloom_readme_pictures} DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc/images)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/bitloom.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME bitloom)
endif()

# The Debian changelog's newest entry names the version the package carries.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog _bitloom_changelog_head LIMIT_COUNT 1)
if(NOT _bitloom_changelog_head MATCHES "^bitloom \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with \"${_bitloom_changelog_head}\", "
                      "not with an entry for version ${PROJECT_VERSION}")
endif()

set(BITLOOM_PACKAGE_MAINTAINER "the Bitloom developers <bitloom@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME bitloom)
set(CPACK_PACKAGE_VENDOR "the Bitloom developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "bitloom turns a PNG picture into the monochrome bitmap bytes of the ZX
Spectrum, with an optional mask plane taken from the alpha channel or from a
key colour, interleaved by byte or by line as sprite routines expect. It
writes raw bytes or assembler text and is made for build scripts: exact to
the bit, it never leaves a half written output file behind.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_GENERATOR "")
# Read by the script below, which CPack runs on the staged files.
set(CPACK_BITLOOM_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_BITLOOM_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_BITLOOM_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_BITLOOM_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_BITLOOM_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/StagePackage.cmake)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "bitloom-${PROJECT_VERSION}-win64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BITLOOM_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
  # dpkg-shlibdeps finds libc6 and libpng16-16 from the executable; zlib1g is
  # named as well, since every picture is inflated by zlib, if only through
  # libpng.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "zlib1g")
  # The completion script is installed either way; bash reads it only with
  # bash-completion installed.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
