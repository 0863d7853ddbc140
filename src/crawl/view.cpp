/*
 * Runs the crawl through the toolkit's callbacks: the idle step moves the shared crawlState and
 * asks for a redraw, and the display callback clears, sets the camera, places the plane, draws the
 * rows and swaps. The same drawing serves any other table and state through renderCrawl.
 */
#include "crawl/view.h"

#include <GL/freeglut.h>

#include "captions/captions.h"
#include "crawl/clock.h"
#include "crawl/scene.h"

namespace {

// The byte as the font wants it: a signed char widened, so 0x80..0xFF are -128..-1.
int strokeCode(unsigned char byte) {
    return static_cast<int>(static_cast<signed char>(byte));
}

}  // namespace

void beginCrawlFrame() {
    glClear(GL_COLOR_BUFFER_BIT);
    // drawCrawlRows leaves the plane's transforms on the matrix, so without this reset each frame
    // would pile onto the last.
    glLoadIdentity();
    gluLookAt(kEyeX, kEyeY, kEyeZ, 0.0, 0.0, 0.0, 0.0, kUpY, 0.0);
}

void placeCrawlPlane(float position) {
    // GL applies the last call first: points are scaled, then tilted, then moved, so the drop and
    // position count in scene units, not font units.
    glTranslatef(0.0f, kPlaneDrop, position);
    glRotatef(kPlaneTilt, 1.0f, 0.0f, 0.0f);
    glScalef(kFontScale, kFontScale, kFontScale);
}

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
    // beginCrawlFrame resets whichever matrix is current; with projection still selected it would
    // wipe out the perspective.
    glMatrixMode(GL_MODELVIEW);
}

void displayFrame() {
    renderFrame();
    glutSwapBuffers();
}

void renderFrame() {
    beginCrawlFrame();
    drawCrawl();
}

void drawCrawl() { drawCrawlRows(captionTable, crawlState, allRows(captionTable)); }

RowSpan allRows(const CaptionTable& table) { return {0, table.lineCount}; }

void renderCrawl(const CaptionTable& table, const CrawlState& state, RowSpan rows) {
    beginCrawlFrame();
    drawCrawlRows(table, state, rows);
}

void drawCrawlRows(const CaptionTable& table, const CrawlState& state, RowSpan rows) {
    const float position = state.position;
    placeCrawlPlane(position);

    for (int i = rows.first; i < rows.end; ++i) {
        const unsigned char* row = table.lines[i];
        int n = 0;
        while (n < kMaxCaptionChars && row[n] != 0) ++n;
        // Each character moves the origin by its advance; the saved matrix lets the next row start
        // from the plane's own origin.
        glPushMatrix();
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
