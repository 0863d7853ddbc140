# Documents installed gzip-compressed, as Debian installs them: man pages and the changelog.
find_program(TOLVAREN_GZIP gzip REQUIRED)

# tolvaren_gzip_file(SOURCE OUTPUT): the build makes OUTPUT from SOURCE with
# gzip -9n: best compression and no name or time stamp inside, so the same
# text always gives the same bytes.
function(tolvaren_gzip_file source output)
  get_filename_component(input "${source}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
  get_filename_component(name "${output}" NAME)
  get_filename_component(folder "${output}" DIRECTORY)
  add_custom_command(OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" sh "${TOLVAREN_GZIP}" "${input}" "${output}"
    DEPENDS "${input}"
    COMMENT "Compressing ${name}"
    VERBATIM)
  add_custom_target("gzip_${name}" ALL DEPENDS "${output}")
  set_property(GLOBAL APPEND PROPERTY TOLVAREN_COMPRESSED_DOCS "gzip_${name}")
endfunction()

# tolvaren_install_man_page(SOURCE COMPONENT): SOURCE is a groff page named
# NAME.SECTION (e.g. docs/tolvaren-scroller.1); it is installed compressed
# as MANDIR/manSECTION/NAME.SECTION.gz, in the install component COMPONENT
# (the package that holds it).
function(tolvaren_install_man_page source component)
  get_filename_component(page "${source}" NAME)
  string(REGEX MATCH "[^.]+$" section "${page}")
  set(output "${PROJECT_BINARY_DIR}/man/${page}.gz")
  tolvaren_gzip_file("${source}" "${output}")
  install(FILES "${output}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}" COMPONENT ${component})
endfunction()
