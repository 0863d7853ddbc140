#include "crawl/letter_font.h"

#include <GL/freeglut.h>

#include "crawl/glyphs.h"
#include "crawl/scene.h"

// For now the crawl draws ASCII alone; every other letter holds its place.

bool letterCovered(std::int32_t code) { return code < 128; }

bool letterDrawsStrokes(std::int32_t code) {
    return code < 128 && byteDrawsStrokes(static_cast<unsigned char>(code));
}

void strokeLetter(std::int32_t code) {
    if (code < 128) {
        glutStrokeCharacter(GLUT_STROKE_ROMAN, static_cast<int>(code));
        return;
    }
    glTranslatef(static_cast<float>(2 * kCharOffset), 0.0f, 0.0f);
}
