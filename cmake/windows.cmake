# The Windows build: freeglut from its own CMake package, every executable
# linked statically, and the zip a Windows user downloads.
#
# freeglut is cross-built from source by scripts/build-windows.sh; pass its
# prefix with -DCMAKE_FIND_ROOT_PATH. CMake's FindGLUT does not find it there.
find_package(FreeGLUT CONFIG REQUIRED)
# The name the Linux build's FindGLUT gives, so the rest of the build is one.
add_library(GLUT::GLUT INTERFACE IMPORTED)
target_link_libraries(GLUT::GLUT INTERFACE FreeGLUT::freeglut_static)

# No DLL beside the .exe: the C++ runtime and the thread library go inside.
target_link_options(tolvaren_options INTERFACE -static)
# The PE header's link time would make every build's .exe differ.
target_link_options(tolvaren_options INTERFACE LINKER:--no-insert-timestamp)

set(TOLVAREN_WINDOWS_ZIP
  ${PROJECT_BINARY_DIR}/tolvaren-scroller-${PROJECT_VERSION}-windows-x86_64.zip)
set(zip_stage ${PROJECT_BINARY_DIR}/windows-zip)
# Notepad and the console both read CR LF.
configure_file(${PROJECT_SOURCE_DIR}/docs/windows/README.txt ${zip_stage}/README.txt
  @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/captions.txt ${zip_stage}/captions.txt COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${zip_stage}/LICENSE.txt NEWLINE_STYLE CRLF)

# The notices of what the .exe holds from others (scripts/test-notices.sh
# checks them against the linker's map). freeglut's come with its source,
# the MinGW-w64 runtime's with Debian's package of it.
set(TOLVAREN_MINGW_COPYRIGHT /usr/share/doc/mingw-w64-common/copyright
  CACHE FILEPATH "The MinGW-w64 runtime's notices (Debian's mingw-w64-common)")
foreach(notice IN ITEMS "${TOLVAREN_FREEGLUT_SOURCE}/COPYING" "${TOLVAREN_MINGW_COPYRIGHT}")
  if(NOT EXISTS "${notice}")
    message(FATAL_ERROR "${notice} not found: the zip must carry it. Pass -DTOLVAREN_FREEGLUT_SOURCE=DIR "
                        "(scripts/freeglut-source.sh) and install mingw-w64-common")
  endif()
endforeach()
file(READ "${TOLVAREN_FREEGLUT_SOURCE}/COPYING" TOLVAREN_FREEGLUT_NOTICE)
file(READ "${TOLVAREN_MINGW_COPYRIGHT}" TOLVAREN_MINGW_NOTICE)
# configure_file ends the template's own lines with CR LF, not those of the
# text it puts in.
foreach(notice TOLVAREN_FREEGLUT_NOTICE TOLVAREN_MINGW_NOTICE)
  string(REPLACE "\n" "\r\n" ${notice} "${${notice}}")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/docs/windows/THIRD-PARTY-NOTICES.txt ${zip_stage}/THIRD-PARTY-NOTICES.txt
  @ONLY NEWLINE_STYLE CRLF)
add_custom_command(OUTPUT ${TOLVAREN_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DEXE=$<TARGET_FILE:tolvaren-scroller>
          -P ${PROJECT_SOURCE_DIR}/cmake/check-windows-exe.cmake
  # strip dates the .exe itself unless told the sources' time.
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${TOLVAREN_SOURCE_DATE_EPOCH}
          ${CMAKE_STRIP} -o ${zip_stage}/tolvaren-scroller.exe $<TARGET_FILE:tolvaren-scroller>
  COMMAND ${PROJECT_SOURCE_DIR}/cmake/zip-files.sh ${TOLVAREN_WINDOWS_ZIP} ${TOLVAREN_SOURCE_DATE_EPOCH} ${zip_stage}
          tolvaren-scroller.exe captions.txt README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt
  DEPENDS tolvaren-scroller ${zip_stage}/README.txt ${zip_stage}/captions.txt
          ${zip_stage}/LICENSE.txt ${zip_stage}/THIRD-PARTY-NOTICES.txt
          ${PROJECT_SOURCE_DIR}/cmake/check-windows-exe.cmake ${PROJECT_SOURCE_DIR}/cmake/zip-files.sh
  COMMENT "Writing ${TOLVAREN_WINDOWS_ZIP}"
  VERBATIM)
add_custom_target(windows-zip ALL DEPENDS ${TOLVAREN_WINDOWS_ZIP})
