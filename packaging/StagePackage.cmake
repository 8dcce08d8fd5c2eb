# Run by CPack on the staged files, before they are packed, to give each
# package the layout its platform expects.
#
# Debian: the licence becomes /usr/share/doc/bitloom/copyright (and README's
# link to it follows), the changelog and the manual page are compressed
# (gzip -9n: no name, no time stamp, so the same files give the same package).
# Windows zip: the program sits beside its README and licence in the one
# folder the zip unpacks to, with no Unix manual page or shell completion.

set(_stage "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")

if(CPACK_GENERATOR STREQUAL "DEB")
  set(_root "${_stage}${CPACK_PACKAGING_INSTALL_PREFIX}")
  set(_doc "${_root}/${CPACK_BITLOOM_DOCDIR}")
  if(NOT EXISTS "${_doc}/LICENSE")
    message(FATAL_ERROR "no licence staged in ${_doc}")
  endif()

  find_program(_gzip gzip)
  if(NOT _gzip)
    message(FATAL_ERROR "gzip is needed to build the Debian package")
  endif()

  file(READ "${_doc}/LICENSE" _licence)
  file(WRITE "${_doc}/copyright"
       "bitloom: ${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n\n"
       "The program, its documents and its build files are under the MIT\n"
       "(Expat) licence:\n\n${_licence}")
  file(REMOVE "${_doc}/LICENSE")
  # README's link to the licence follows it to its Debian name.
  file(READ "${_doc}/README.md" _readme)
  string(REPLACE "](LICENSE)" "](copyright)" _readme "${_readme}")
  file(WRITE "${_doc}/README.md" "${_readme}")

  file(COPY "${CPACK_BITLOOM_SOURCE_DIR}/packaging/changelog" DESTINATION "${_doc}")
  file(GLOB _pages "${_root}/${CPACK_BITLOOM_MANDIR}/man*/*")
  foreach(_file IN LISTS _pages ITEMS "${_doc}/changelog")
    execute_process(COMMAND "${_gzip}" -9nf "${_file}" RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
      message(FATAL_ERROR "gzip ${_file} failed: ${_status}")
    endif()
  endforeach()
  # Debian strips the comment and note sections beside the symbols.
  if(CPACK_BITLOOM_STRIP)
    file(GLOB _programs "${_root}/${CPACK_BITLOOM_BINDIR}/*")
    foreach(_program IN LISTS _programs)
      execute_process(COMMAND "${CPACK_BITLOOM_STRIP}" --remove-section=.comment --remove-section=.note
                              --strip-unneeded "${_program}" RESULT_VARIABLE _status)
      if(NOT _status EQUAL 0)
        message(FATAL_ERROR "strip ${_program} failed: ${_status}")
      endif()
    endforeach()
  endif()
  # Files get 0644 whatever the umask of the build (chmod by command, as
  # file(CHMOD) needs a newer CMake than the project asks for).
  file(GLOB_RECURSE _files "${_root}/share/*")
  if(_files)
    execute_process(COMMAND chmod 0644 ${_files} RESULT_VARIABLE _status)
    if(NOT _status EQUAL 0)
      message(FATAL_ERROR "chmod of the packaged files failed: ${_status}")
    endif()
  endif()
elseif(CPACK_GENERATOR STREQUAL "ZIP")
  file(GLOB _programs "${_stage}/${CPACK_BITLOOM_BINDIR}/*.exe")
  if(NOT _programs)
    message(FATAL_ERROR "no program staged in ${_stage}/${CPACK_BITLOOM_BINDIR}")
  endif()
  foreach(_program IN LISTS _programs)
    get_filename_component(_name "${_program}" NAME)
    file(RENAME "${_program}" "${_stage}/${_name}")
  endforeach()
  file(REMOVE_RECURSE "${_stage}/${CPACK_BITLOOM_BINDIR}" "${_stage}/share")
endif()
