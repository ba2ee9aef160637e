# The Debian package: `cpack -G DEB` (or `cpack --preset release`, or
# `cmake --workflow --preset package`) in a release build folder writes
# vialpolicy_VERSION_amd64.deb there, with everything install() puts below
# /usr.
set(VIALPOLICY_PACKAGE_MAINTAINER "vialpolicy developers <vialpolicy@example.org>" CACHE STRING
  "Maintainer named in the Debian package and its changelog")

# Debian wants both files in share/doc/<package>, the changelog compressed.
configure_file(packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog @ONLY)
execute_process(COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_BINARY_DIR}/packaging/changelog
  OUTPUT_FILE ${PROJECT_BINARY_DIR}/packaging/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vialpolicy)
set(CPACK_PACKAGE_VENDOR "The vialpolicy authors")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "vial-opening policies for vaccination clinics")
set(CPACK_PACKAGE_DESCRIPTION
"A vaccination clinic gives doses from multi-dose vials; doses left in an
opened vial at the end of a session are lost. These tools evaluate, exactly
and by backward induction, the policy that decides when a late patient gets a
new vial so as to maximise the expected vaccinations, against always opening.

vialpolicy writes the expectations and close thresholds as CSV tables,
vialpolicy-report draws them on a self-contained HTML page,
vialpolicy-sweep evaluates a grid of scenarios into one table, in shards on
a cluster if needed, and vialpolicy-simulate plays the clinic over many
horizons to show the spread of its outcomes.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VIALPOLICY_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "parallel, slurm-client")
if(VIALPOLICY_PYTHON_MODULE)
  # The Python module (lib/python3/dist-packages/vialpolicy) comes in the
  # same package. It is compiled for one version of Debian's Python and
  # hands its results over as numpy arrays and pandas tables, none of which
  # the programs need: recommended, so that a plain install of the programs
  # does not pull in the scientific Python stack.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3 (>= ${VIALPOLICY_PYTHON_VERSION}), python3 (<< ${VIALPOLICY_PYTHON_NEXT_VERSION}), python3-numpy, python3-pandas")
  string(APPEND CPACK_PACKAGE_DESCRIPTION "

The Python module vialpolicy gives the same evaluations to scripts and
notebooks, as numpy arrays and pandas tables.")
endif()
include(CPack)
