# The web build (Emscripten): the browser's GL and toolkit, the program as
# WebAssembly, and the site a web server serves, with its zip.
#
# WebGL has no fixed-function pipeline and Emscripten's GLUT no stroke font:
# the web layer, src/web/, gives the crawl's drawing both. Its font is
# freeglut's own Roman stroke data, compiled from freeglut's source
# (scripts/freeglut-source.sh unpacks Debian's source package).
set(freeglut_roman ${TOLVAREN_FREEGLUT_SOURCE}/src/fg_stroke_roman.c)
if(NOT EXISTS ${freeglut_roman})
  message(FATAL_ERROR "freeglut's source not found in ${TOLVAREN_FREEGLUT_SOURCE}: "
                      "run scripts/freeglut-source.sh, or pass -DTOLVAREN_FREEGLUT_SOURCE=DIR")
endif()
enable_language(C)
# Copied out of freeglut's tree, so that its own fg_internal.h, beside it
# there, gives way to the few types in src/freeglut/.
configure_file(${freeglut_roman} ${PROJECT_BINARY_DIR}/freeglut/fg_stroke_roman.c COPYONLY)
set(freeglut_roman ${PROJECT_BINARY_DIR}/freeglut/fg_stroke_roman.c)

# The GL and GLU entry points the crawl draws with, wide lines and the font.
add_library(tolvaren_web_gl STATIC
  src/web/fixed_function.cpp
  src/web/stroke_batch.cpp
  src/web/stroke_font.cpp
  ${freeglut_roman})
target_include_directories(tolvaren_web_gl
  PUBLIC src/web/include          # GL/freeglut.h
  PRIVATE src src/freeglut)   # web/... and freeglut/...; fg_internal.h for freeglut's font file
target_link_libraries(tolvaren_web_gl PRIVATE tolvaren_web_geometry tolvaren_options)
# freeglut's generated font file, as it is.
set_source_files_properties(${freeglut_roman} PROPERTIES COMPILE_OPTIONS "-w")

# The names the desktop builds' packages give, so the rest of the build is one.
add_library(OpenGL::GL INTERFACE IMPORTED)
add_library(OpenGL::GLU INTERFACE IMPORTED)
add_library(GLUT::GLUT INTERFACE IMPORTED)
target_link_libraries(GLUT::GLUT INTERFACE tolvaren_web_gl)

# The unit tests run under node, with the machine's own files (their
# scratch folders), through ctest; node's own fetch would take the .wasm
# file's path for a web address.
find_program(TOLVAREN_NODE NAMES node nodejs)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLVAREN_NODE} --no-experimental-fetch)
set(TOLVAREN_WEB_TEST_LINK_OPTIONS -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)

# Save video: the export's modules (src/web/video/) and the muxer they use,
# bundled by esbuild into one classic script that the page loads only when
# asked, so the page itself weighs no more. scripts/build-web.sh installs
# the npm packages, as the lockfile pins them, into TOLVAREN_WEB_NPM; a
# build without them makes a site without Save video. Sets `out` to the
# bundle, or to nothing.
set(TOLVAREN_WEB_NPM "" CACHE PATH "The video export's npm packages (scripts/build-web.sh installs them)")
# The recorder's limits (src/record/options.h, and its sound's in sound.h
# and encoder.h) as a JS module for Save
# video, written at configure time and again whenever the header changes:
# a video is held to the same sizes, rates and ticks as a recording, and
# the numbers are written once, in the header. Sets `out` to the module,
# recorder-limits.js, which the modules import as 'recorder-limits'.
function(tolvaren_recorder_limits_module out)
  string(CONCAT js "// Generated from src/record/options.h, sound.h and encoder.h when the build\n"
                   "// is configured: the recorder's limits and defaults, and its sound's rate\n"
                   "// and cut, the same for a video made in the page.\n")
  # Each a number, or a product of the numbers above it: kDefaultRate =
  # kDefaultTicksPerFrame * kDefaultFps.
  set(product "k[A-Za-z]+( \\* k[A-Za-z]+)*")
  foreach(header_name options.h sound.h encoder.h)
    set(header ${PROJECT_SOURCE_DIR}/src/record/${header_name})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
    file(STRINGS ${header} lines REGEX "^constexpr (int|long|double) k[A-Za-z]+ = ([0-9.]+|${product});")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^constexpr [a-z]+ (k[A-Za-z]+) = ([^;]+);.*$" "\\1;\\2" pair "${line}")
      list(GET pair 0 name)
      list(GET pair 1 value)
      if(value MATCHES "^k")
        string(REGEX REPLACE "(k[A-Za-z]+)" "\${limit_\\1}" value "${value}")
        string(CONFIGURE "${value}" value)
        math(EXPR value "${value}")
      endif()
      set(limit_${name} ${value})
      string(APPEND js "export const ${name} = ${value};\n")
    endforeach()
  endforeach()
  set(module ${PROJECT_BINARY_DIR}/generated/recorder-limits.js)
  file(CONFIGURE OUTPUT ${module} CONTENT "${js}" @ONLY)
  set(${out} ${module} PARENT_SCOPE)
endfunction()

# Also sets the muxer's version and licence for the notices.
function(tolvaren_web_video_bundle out)
  set(esbuild ${TOLVAREN_WEB_NPM}/node_modules/.bin/esbuild)
  set(muxer ${TOLVAREN_WEB_NPM}/node_modules/mediabunny)
  if(NOT TOLVAREN_WEB_NPM OR NOT EXISTS ${esbuild} OR NOT EXISTS ${muxer}/LICENSE)
    message(STATUS "No npm packages for Save video in '${TOLVAREN_WEB_NPM}': the site is made without it")
    set(${out} "" PARENT_SCOPE)
    set(TOLVAREN_MEDIABUNNY_VERSION "(none)" PARENT_SCOPE)
    set(TOLVAREN_MEDIABUNNY_LICENCE "   (This build has no Save video: save-video.js is not in it.)" PARENT_SCOPE)
    set(TOLVAREN_AAC_ENCODER_VERSION "(none)" PARENT_SCOPE)
    set(TOLVAREN_LGPL_LICENCE "   (This build has no Save video: aac-encoder.js is not in it.)" PARENT_SCOPE)
    return()
  endif()
  file(READ ${muxer}/package.json manifest)
  string(JSON version GET "${manifest}" version)
  file(READ ${muxer}/LICENSE licence)
  set(TOLVAREN_MEDIABUNNY_VERSION ${version} PARENT_SCOPE)
  set(TOLVAREN_MEDIABUNNY_LICENCE "${licence}" PARENT_SCOPE)
  # The AAC encoder add-on's version, and the licence of the FFmpeg code
  # its worker holds (Debian's copy of the text).
  file(READ ${TOLVAREN_WEB_NPM}/node_modules/@mediabunny/aac-encoder/package.json manifest)
  string(JSON version GET "${manifest}" version)
  set(TOLVAREN_AAC_ENCODER_VERSION ${version} PARENT_SCOPE)
  file(READ /usr/share/common-licenses/LGPL-2.1 lgpl)
  set(TOLVAREN_LGPL_LICENCE "${lgpl}" PARENT_SCOPE)
  set(video ${PROJECT_SOURCE_DIR}/src/web/video)
  set(bundle ${TOLVAREN_WEB_SITE}/save-video.js)
  set(aac_worker ${TOLVAREN_WEB_SITE}/aac-encoder.js)
  file(GLOB modules CONFIGURE_DEPENDS ${video}/*.js)
  tolvaren_recorder_limits_module(limits)
  get_filename_component(generated ${limits} DIRECTORY)
  # The modules find the muxer and the generated module through NODE_PATH:
  # nothing is installed or written beside them in the source tree. The
  # metafile lists what went in. The AAC encoder add-on's worker comes out
  # as a file of its own (cmake/video-bundle.mjs says why).
  add_custom_command(OUTPUT ${bundle} ${aac_worker}
    COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=${TOLVAREN_WEB_NPM}/node_modules:${generated}
            ${TOLVAREN_NODE} ${PROJECT_SOURCE_DIR}/cmake/video-bundle.mjs ${video}/save-video.js ${bundle} ${aac_worker}
            ${PROJECT_BINARY_DIR}/save-video.meta.json
    DEPENDS ${modules} ${PROJECT_SOURCE_DIR}/src/web/page/clock-text.js ${PROJECT_SOURCE_DIR}/src/web/page/pace.js ${limits}
            ${video}/package-lock.json ${TOLVAREN_WEB_NPM}/node_modules/.package-lock.json
            ${PROJECT_SOURCE_DIR}/cmake/video-bundle.mjs
    COMMENT "Bundling ${bundle}"
    VERBATIM)
  set(${out} ${bundle} ${aac_worker} PARENT_SCOPE)
endfunction()

# The program as the page runs it: a module the page instantiates once and
# keeps for its life, loading each new text into it. Its WebAssembly goes
# to the page in a script of its own, base64 text the page hands over as
# the module's binary: scripts load from the disk and under a strict
# content policy, where a fetch of a .wasm beside the page, or of the data
# URL of a single-file build, is refused. EXIT_RUNTIME: a browser without
# WebGL ends the program with its message written out.
set(TOLVAREN_WEB_SITE ${PROJECT_BINARY_DIR}/site)
function(tolvaren_web_program target)
  set(program ${PROJECT_BINARY_DIR}/program)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${program})
  # Frames drawn away from the canvas, for the page's video export.
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/web/offscreen.cpp)
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web
    -sMODULARIZE=1
    -sEXPORT_NAME=createTolvarenScroller
    -sEXIT_RUNTIME=1
    -sMIN_WEBGL_VERSION=1
    -sMAX_WEBGL_VERSION=1
    -sDYNAMIC_EXECUTION=0            # no eval, so the site may be served under a strict content policy
    -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,stringToUTF8,lengthBytesUTF8
    -sALLOW_MEMORY_GROWTH=1          # a video's frame read back: 8 MB at 1920x1080, more beyond
    -sEXPORTED_FUNCTIONS=_main,_tolvarenTicks,_tolvarenFrames,_tolvarenPictures,_tolvarenTick,_tolvarenStartTick,_tolvarenPaused,_tolvarenLoad,_tolvarenEndTick,_tolvarenLastTick,_tolvarenGoneTick,_tolvarenReadEndTick,_tolvarenReadEndAfter,_tolvarenStrokeWidth,_tolvarenSeek,_tolvarenSetPaused,_tolvarenSetRate,_tolvarenVideoText,_malloc,_free,_tolvarenRenderAt,_tolvarenNameText,_tolvarenUncovered)

  # The site: the page, the program, the sample captions and the notices.
  set(notices ${TOLVAREN_WEB_SITE}/THIRD-PARTY-NOTICES.txt)
  file(READ ${TOLVAREN_FREEGLUT_SOURCE}/COPYING TOLVAREN_FREEGLUT_NOTICE)
  # The Hershey fonts' licence and acknowledgements, for the crawl's letters,
  # as the project's copyright file gives them (its paragraph, unindented).
  file(READ ${PROJECT_SOURCE_DIR}/docs/copyright copyright)
  if(NOT copyright MATCHES "\nLicense: hershey-license\n(( [^\n]*\n)+)")
    message(FATAL_ERROR "docs/copyright has no hershey-license paragraph")
  endif()
  string(REGEX REPLACE "(^|\n) \\.?" "\\1" TOLVAREN_HERSHEY_NOTICE "${CMAKE_MATCH_1}")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/copyright)
  # Emscripten's toolchain file sets EMSCRIPTEN_ROOT_PATH, or stops.
  set(musl_copyright ${EMSCRIPTEN_ROOT_PATH}/system/lib/libc/musl/COPYRIGHT)
  if(NOT EXISTS ${musl_copyright})
    message(FATAL_ERROR "${musl_copyright} not found: the site must carry the C library's notice")
  endif()
  file(READ ${musl_copyright} TOLVAREN_MUSL_NOTICE)
  tolvaren_web_video_bundle(video_bundle)
  configure_file(${PROJECT_SOURCE_DIR}/docs/web/THIRD-PARTY-NOTICES.txt ${notices} @ONLY)
  # The page's sample, written for a page (the desktop's speaks of its
  # folder and its window), is its captions.txt and in the page as well,
  # as its text box's first text: opened from the disk, the page may not
  # read the file beside it.
  set(page_sample ${PROJECT_SOURCE_DIR}/src/web/sample.txt)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page_sample})
  file(READ ${page_sample} TOLVAREN_SAMPLE_TEXT)
  string(REPLACE "&" "&amp;" TOLVAREN_SAMPLE_TEXT "${TOLVAREN_SAMPLE_TEXT}")
  string(REPLACE "<" "&lt;" TOLVAREN_SAMPLE_TEXT "${TOLVAREN_SAMPLE_TEXT}")
  # The page's own scripts (src/web/page/), one a concern: classic scripts
  # that run in this order after the program's, each one's names there for
  # the ones after it; main.js, the last, starts the page. The site has
  # them as one script, page.js, in the same order: one request, which a
  # page opened from the disk may make too.
  set(page_scripts clock-text.js pace.js limits.js state.js base64.js pane.js program.js rows.js text-box.js sources.js
                   links.js video.js controls.js music.js main.js)
  set(page_js "// The page's scripts, src/web/page/*.js, one after the other in their order.\n")
  foreach(script IN LISTS page_scripts)
    set(source ${PROJECT_SOURCE_DIR}/src/web/page/${script})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} part)
    string(APPEND page_js "\n// --- page/${script}\n\n${part}")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/page.js "${page_js}")
  configure_file(${PROJECT_BINARY_DIR}/page.js ${TOLVAREN_WEB_SITE}/page.js COPYONLY)
  configure_file(${PROJECT_SOURCE_DIR}/src/web/index.html ${TOLVAREN_WEB_SITE}/index.html @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/src/web/page.css ${TOLVAREN_WEB_SITE}/page.css COPYONLY)
  configure_file(${PROJECT_SOURCE_DIR}/src/web/favicon.svg ${TOLVAREN_WEB_SITE}/favicon.svg COPYONLY)
  configure_file(${page_sample} ${TOLVAREN_WEB_SITE}/captions.txt COPYONLY)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${TOLVAREN_WEB_SITE}/LICENSE.txt COPYONLY)
  configure_file(${PROJECT_SOURCE_DIR}/docs/web/README.txt ${TOLVAREN_WEB_SITE}/README.txt @ONLY)

  add_custom_command(OUTPUT ${TOLVAREN_WEB_SITE}/${target}.js ${TOLVAREN_WEB_SITE}/${target}-wasm.js
    COMMAND ${CMAKE_COMMAND} -E copy ${program}/${target}.js ${TOLVAREN_WEB_SITE}/${target}.js
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/wasm-script.sh ${program}/${target}.wasm ${TOLVAREN_WEB_SITE}/${target}-wasm.js
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/wasm-script.sh
    COMMENT "The program's scripts for the site"
    VERBATIM)

  set(zip ${PROJECT_BINARY_DIR}/tolvaren-scroller-${PROJECT_VERSION}-web.zip)
  set(files index.html page.css page.js favicon.svg ${target}.js ${target}-wasm.js captions.txt LICENSE.txt THIRD-PARTY-NOTICES.txt README.txt)
  if(video_bundle)
    list(APPEND files save-video.js aac-encoder.js)
  endif()
  add_custom_command(OUTPUT ${zip}
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/zip-files.sh --in tolvaren-scroller-${PROJECT_VERSION}-web ${zip}
      ${TOLVAREN_SOURCE_DATE_EPOCH} ${TOLVAREN_WEB_SITE} ${files}
    DEPENDS ${TOLVAREN_WEB_SITE}/${target}.js ${TOLVAREN_WEB_SITE}/${target}-wasm.js ${TOLVAREN_WEB_SITE}/index.html ${TOLVAREN_WEB_SITE}/page.js ${TOLVAREN_WEB_SITE}/page.css ${TOLVAREN_WEB_SITE}/favicon.svg
            ${TOLVAREN_WEB_SITE}/captions.txt ${TOLVAREN_WEB_SITE}/LICENSE.txt ${TOLVAREN_WEB_SITE}/README.txt ${notices} ${video_bundle}
            ${PROJECT_SOURCE_DIR}/cmake/zip-files.sh
    COMMENT "Writing ${zip}"
    VERBATIM)
  add_custom_target(web-zip ALL DEPENDS ${zip})
endfunction()
