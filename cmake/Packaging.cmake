# The installed documents and the Debian package: `cpack -G DEB` in the build folder.
include(${CMAKE_CURRENT_LIST_DIR}/CompressedDocs.cmake)

# Each installed program's man page, docs/PROGRAM.1.
set(tolvaren_programs tolvaren-scroller)
if(TOLVAREN_RECORDER)
  list(APPEND tolvaren_programs tolvaren-record)
endif()
foreach(program IN LISTS tolvaren_programs)
  tolvaren_install_man_page(docs/${program}.1)
endforeach()

# What Debian wants in every package's doc folder: the copyright and the
# changelog, compressed. The changelog's top entry names the release.
install(FILES docs/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
tolvaren_gzip_file(docs/changelog "${PROJECT_BINARY_DIR}/doc/changelog.gz")
install(FILES "${PROJECT_BINARY_DIR}/doc/changelog.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(STRINGS docs/changelog tolvaren_changelog_top LIMIT_COUNT 1)
if(NOT tolvaren_changelog_top MATCHES "^tolvaren-scroller \\(${PROJECT_VERSION}\\) ")
  message(WARNING "docs/changelog: its top entry is not for version ${PROJECT_VERSION}; "
                  "add one before packaging: ${tolvaren_changelog_top}")
endif()

# Everything the package holds, and nothing else: a build for packaging
# builds this target and sets CMAKE_SKIP_INSTALL_ALL_DEPENDENCY, so that
# cpack does not build the rest.
get_property(tolvaren_compressed_docs GLOBAL PROPERTY TOLVAREN_COMPRESSED_DOCS)
add_custom_target(package_contents)
add_dependencies(package_contents ${tolvaren_programs} ${tolvaren_compressed_docs})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvaren-scroller)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tolvaren scroller developers <maintainers@tolvaren-scroller.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show the lines of a text file as a perspective text crawl")
set(CPACK_PACKAGE_DESCRIPTION [=[
tolvaren-scroller reads captions.txt from the folder it is started in and
shows its lines in yellow stroke letters on a plane tilted back from the
viewer. The plane slowly recedes: the lines rise from the bottom of the
window, shrink towards a vanishing point and fade to black or vanish in the
distance, and after a while the crawl starts again with the first line
rising from the bottom.

It needs a graphical display, takes no options and runs until its window
is closed. Sample captions come with it.]=])
# Install paths in the package are the system's, whatever the build's prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tolvaren-scroller_VERSION_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends: from the programs' libraries, by dpkg-shlibdeps
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
