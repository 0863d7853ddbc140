// What the crawl's drawing needs of GL 1.x's fixed-function pipeline and
// WebGL does not have: the model-view and projection matrix stacks, the
// current colour, immediate-mode line strips and wide lines. The entry
// points carry GL's and GLU's own names (glTranslatef, gluLookAt, ...), so
// the crawl's drawing compiles unchanged; each works as Mesa and GLU work
// it out, in single precision where they do. Only what the crawl calls is
// here: GL_LINE_STRIP and GL_LINES, no lighting, no depth test.
//
// The strokes of a frame are gathered as they are drawn and drawn together
// when the frame is shown (glutSwapBuffers), which draws nothing else:
// the colour buffer is cleared before them and nothing lies over them.
#pragma once

namespace web {

// Device pixels per CSS pixel: line widths are set in CSS pixels, as on a
// desktop at the same scale, and drawn that many times as wide.
void setPixelScale(float scale);

}  // namespace web
