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

set(TOLVAREN_WINDOWS_ZIP
  ${PROJECT_BINARY_DIR}/tolvaren-scroller-${PROJECT_VERSION}-windows-x86_64.zip)
set(zip_stage ${PROJECT_BINARY_DIR}/windows-zip)
# Notepad and the console both read CR LF.
configure_file(${PROJECT_SOURCE_DIR}/docs/windows/README.txt ${zip_stage}/README.txt
  @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/captions.txt ${zip_stage}/captions.txt COPYONLY)
add_custom_command(OUTPUT ${TOLVAREN_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DEXE=$<TARGET_FILE:tolvaren-scroller>
          -P ${PROJECT_SOURCE_DIR}/cmake/check-windows-exe.cmake
  COMMAND ${CMAKE_STRIP} -o ${zip_stage}/tolvaren-scroller.exe $<TARGET_FILE:tolvaren-scroller>
  COMMAND ${CMAKE_COMMAND} -E chdir ${zip_stage}
          ${CMAKE_COMMAND} -E tar cf ${TOLVAREN_WINDOWS_ZIP} --format=zip
          tolvaren-scroller.exe captions.txt README.txt
  DEPENDS tolvaren-scroller ${zip_stage}/README.txt ${zip_stage}/captions.txt
          ${PROJECT_SOURCE_DIR}/cmake/check-windows-exe.cmake
  COMMENT "Writing ${TOLVAREN_WINDOWS_ZIP}"
  VERBATIM)
add_custom_target(windows-zip ALL DEPENDS ${TOLVAREN_WINDOWS_ZIP})
