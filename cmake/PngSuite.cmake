# Where the tests find the PngSuite images: BITLOOM_PNGSUITE, the folder
# BITLOOM_PNGSUITE_DIR names, or when that is empty ../shared/pngsuite beside
# the source tree if it exists (else empty: those tests are skipped). The
# folder beside the tree is looked for each time CMake runs and never kept in
# the cache, so a build folder made before it appeared finds it on the next
# run (make test runs CMake first).
set(BITLOOM_PNGSUITE_DIR "" CACHE PATH
    "Folder of the PngSuite images (empty: ../shared/pngsuite beside the source tree, when it exists)")
set(BITLOOM_PNGSUITE "${BITLOOM_PNGSUITE_DIR}")
if(NOT BITLOOM_PNGSUITE AND EXISTS "${PROJECT_SOURCE_DIR}/../shared/pngsuite")
  get_filename_component(BITLOOM_PNGSUITE "${PROJECT_SOURCE_DIR}/../shared/pngsuite" ABSOLUTE)
endif()
