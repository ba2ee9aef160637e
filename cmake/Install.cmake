# What an install puts below its prefix (/usr for the Debian package,
# ~/.local or any other for `cmake --install build/release --prefix ...`):
#   bin/                     the programs
#   share/man/man1/          their manual pages (man/)
#   share/doc/vialpolicy/    the README with docs/ beside it (the report's
#                            screenshot), examples/, copyright and changelog
#   share/vialpolicy/        the calculator as one web page, once a build makes it
install(TARGETS ${VIALPOLICY_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The web page is looked for when the install runs, and skipped (with no
# empty folder left) while no build has made it.
set(VIALPOLICY_WEB_PAGE ${PROJECT_BINARY_DIR}/web/vialpolicy.html CACHE FILEPATH
  "The one-file web page installed into share/vialpolicy when it exists")
install(CODE "
  if(EXISTS \"${VIALPOLICY_WEB_PAGE}\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/vialpolicy\"
      TYPE FILE FILES \"${VIALPOLICY_WEB_PAGE}\")
  endif()")
