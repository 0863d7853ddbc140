# The installed documents and the Debian package: `cpack -G DEB` in the build folder.
include(${CMAKE_CURRENT_LIST_DIR}/CompressedDocs.cmake)

# Two packages from one tree, each an install component: the crawl (the
# program's own install rules name no component, so theirs is CMake's
# default, Unspecified) and the recorder, which alone needs FFmpeg's
# libraries.
set(tolvaren_crawl_component Unspecified)
set(tolvaren_record_component record)

# Each package: its component, its programs (each with its man page,
# docs/PROGRAM.1) and its doc folder.
set(tolvaren_packages tolvaren-scroller)
set(tolvaren-scroller_component ${tolvaren_crawl_component})
set(tolvaren-scroller_programs tolvaren-scroller)
if(TOLVAREN_RECORDER)
  list(APPEND tolvaren_packages tolvaren-record)
  set(tolvaren-record_component ${tolvaren_record_component})
  set(tolvaren-record_programs tolvaren-record)
endif()

# What Debian wants in every package's doc folder: the copyright and the
# changelog, compressed. The changelog's top entry names the release.
tolvaren_gzip_file(docs/changelog "${PROJECT_BINARY_DIR}/doc/changelog.gz")
set(tolvaren_programs)
foreach(package IN LISTS tolvaren_packages)
  set(component ${${package}_component})
  foreach(program IN LISTS ${package}_programs)
    tolvaren_install_man_page(docs/${program}.1 ${component})
    list(APPEND tolvaren_programs ${program})
  endforeach()
  install(FILES docs/copyright "${PROJECT_BINARY_DIR}/doc/changelog.gz"
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()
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
# One .deb for each component, each with its own name, section and
# description (whose first line is its summary).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${tolvaren_crawl_component})
string(TOUPPER ${tolvaren_crawl_component} crawl)
string(TOUPPER ${tolvaren_record_component} record)
set(CPACK_DEBIAN_${crawl}_PACKAGE_NAME tolvaren-scroller)
set(CPACK_DEBIAN_${crawl}_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_${crawl}_DESCRIPTION [=[show the lines of a text file as a perspective text crawl
tolvaren-scroller reads captions.txt from the folder it is started in and
shows its lines in yellow stroke letters on a plane tilted back from the
viewer. The plane slowly recedes: the lines rise from the bottom of the
window, shrink towards a vanishing point and fade to black or vanish in the
distance, and after a while the crawl starts again with the first line
rising from the bottom.

It needs a graphical display, takes no options and runs until its window
is closed. Sample captions come with it.]=])
if(TOLVAREN_RECORDER)
  list(APPEND CPACK_COMPONENTS_ALL ${tolvaren_record_component})
  set(CPACK_DEBIAN_${record}_PACKAGE_NAME tolvaren-record)
  set(CPACK_DEBIAN_${record}_PACKAGE_SECTION video)
  set(CPACK_DEBIAN_${record}_DESCRIPTION [=[render the text crawl of tolvaren-scroller to a video
tolvaren-record draws the crawl that tolvaren-scroller shows, frame by
frame with the program's own clock and drawing, and writes it as a video
(H.264 in MP4, QuickTime or Matroska; VP9 in WebM) or as a folder of
numbered PNG pictures. With --transparent the background is transparent,
for laying the crawl over other footage in a video editor (VP9 with alpha,
ProRes 4444, PNG with alpha); --supersample draws smooth letters.

It needs an X display for GL: on a machine without one, xvfb-run from the
xvfb package gives it a virtual one.]=])
  # A server or a build machine has no display: xvfb-run gives one.
  set(CPACK_DEBIAN_${record}_PACKAGE_SUGGESTS xvfb)
endif()
# Install paths in the package are the system's, whatever the build's prefix.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # PACKAGE_VERSION_amd64.deb
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends: from each package's programs' libraries, by dpkg-shlibdeps
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
