/*
 * Draws the caption rows through GL and supplies the idle, reshape and display callbacks. Each
 * idle call ticks crawlState and requests a redraw, which clears, places the camera, draws the
 * rows and swaps buffers. The drawing relies on reshapeView's projection and on model-view staying
 * the current matrix mode.
 */
#include "crawl/view.h"

#include <GL/freeglut.h>

#include "captions/captions.h"
#include "crawl/clock.h"
#include "crawl/scene.h"

namespace {

static_assert(kCrawlDisplayMode == (GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH), "the display mode the toolkit names");

// The byte as the font wants it: a signed char widened, so 0x80..0xFF are -128..-1.
int strokeCode(unsigned char byte) {
    return static_cast<int>(static_cast<signed char>(byte));
}

}  // namespace

void setUpCrawlGraphics() {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glLineWidth(kLineWidth);
}

void idleStep() {
    advanceCrawl(crawlState);
    glutPostRedisplay();
}

void reshapeView(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfView, kAspect, kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
}

void renderFrame() { renderFrameRows(0, captionTable.lineCount); }

void renderFrameRows(int first, int end) {
    glClear(GL_COLOR_BUFFER_BIT);
    // Drops the plane's transforms left by the last frame, which would otherwise pile up.
    glLoadIdentity();
    gluLookAt(kEyeX, kEyeY, kEyeZ, 0.0, 0.0, 0.0, 0.0, kUpY, 0.0);
    drawCrawlRows(first, end);
}

void displayFrame() {
    renderFrame();
    glutSwapBuffers();
}

void drawCrawl() { drawCrawlRows(0, captionTable.lineCount); }

void drawCrawlRows(int first, int end) {
    const float position = crawlState.position;
    // GL applies these to a vertex in reverse: scale, tilt, then move.
    glTranslatef(0.0f, kPlaneDrop, position);
    glRotatef(kPlaneTilt, 1.0f, 0.0f, 0.0f);
    glScalef(kFontScale, kFontScale, kFontScale);

    for (int i = first; i < end; ++i) {
        const unsigned char* row = captionTable.lines[i];
        // A row filling all kMaxCaptionChars bytes needs no closing zero.
        int n = 0;
        while (n < kMaxCaptionChars && row[n] != 0) ++n;
        // glutStrokeCharacter advances the matrix past each letter; the pop undoes that for the
        // next row.
        glPushMatrix();
        // Ten bytes in row 2 start at (-370, -400).
        glTranslatef(static_cast<float>(-kCharOffset * n), static_cast<float>(-kRowPitch * i), 0.0f);
        for (int j = 0; j < n; ++j) {
            // The same for every byte of a row, but set before each one all the same.
            const float c = rowColour(position, i);
            glColor3f(c, c, 0.0f);
            glutStrokeCharacter(GLUT_STROKE_ROMAN, strokeCode(row[j]));
        }
        glPopMatrix();
    }
}
