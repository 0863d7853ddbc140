// The toolkit's header for the browser build. Emscripten's GLUT ships
// freeglut's standard header only; the Roman stroke font that it lacks is
// defined in src/web/stroke_font.cpp.
#pragma once

#include <GL/freeglut_std.h>
