/*
 * Keeps the matrix stacks, colour, line width and alpha mode as file-level state that the GL entry
 * points change and the drawing calls read. Matrix calls act on the top of the stack glMatrixMode
 * chose, and glBegin multiplies the two tops into one transform. Each glVertex2f puts its point
 * through that transform and, when it completes a segment, hands clip-space ends and colour bytes
 * to the stroke batch. Colour and alpha mode are therefore read for each segment, but the line
 * width only at glutSwapBuffers.
 */
#include "web/fixed_function.h"

#include <GL/freeglut.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "web/stroke_batch.h"
#include "web/wide_line.h"

namespace {

// Column-major, as GL keeps them: m[column * 4 + row].
struct Matrix {
    float m[16];
};

constexpr Matrix kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
constexpr int kModelViewDepth = 32;  // GL's least stack depths
constexpr int kProjectionDepth = 2;

// Both stacks have room for the deeper one; `depth` is the limit glPushMatrix keeps, so the
// projection stack uses two of its levels.
struct Stack {
    Matrix level[kModelViewDepth];
    int top;  // index of the current matrix
    int depth;
};

// Only the bottom level starts as the identity; the others are zero until glPushMatrix copies a
// matrix into them.
Stack modelView = {{kIdentity}, 0, kModelViewDepth};
Stack projection = {{kIdentity}, 0, kProjectionDepth};
Stack* current = &modelView;  // glMatrixMode's choice

float colour[3] = {1.0f, 1.0f, 1.0f};  // GL's current colour (its alpha is always 1 here)
float lineWidth = 1.0f;                // device pixels
web::AlphaMode alpha = web::AlphaMode::kOpaque;

// The strip being drawn between glBegin and glEnd.
struct Primitive {
    GLenum mode;
    bool open;
    // True when the next vertex ends a segment that starts at `previous`.
    bool havePrevious;
    web::ClipPoint previous;
    Matrix transform;  // projection times model-view, fixed for the primitive
} primitive = {};

Matrix& top() { return current->level[current->top]; }

// a * b, as Mesa multiplies: each element a sum of four single products.
Matrix multiply(const Matrix& a, const Matrix& b) {
    // Built apart from the operands, since multiplyTop passes the current top as `a` and then
    // overwrites it.
    Matrix p;
    for (int i = 0; i < 4; ++i) {
        const float ai0 = a.m[i], ai1 = a.m[4 + i], ai2 = a.m[8 + i], ai3 = a.m[12 + i];
        for (int j = 0; j < 4; ++j)
            p.m[j * 4 + i] = ai0 * b.m[j * 4] + ai1 * b.m[j * 4 + 1] + ai2 * b.m[j * 4 + 2] + ai3 * b.m[j * 4 + 3];
    }
    return p;
}

// The new matrix goes on the right, so the transform called last is the first to reach a vertex.
void multiplyTop(const Matrix& by) { top() = multiply(top(), by); }

// The point has z 0 and w 1, so the third column drops out; w is not divided out here.
web::ClipPoint transformed(const Matrix& t, float x, float y) {
    return {t.m[0] * x + t.m[4] * y + t.m[12], t.m[1] * x + t.m[5] * y + t.m[13],
            t.m[2] * x + t.m[6] * y + t.m[14], t.m[3] * x + t.m[7] * y + t.m[15]};
}

// GLU's vector helpers, in single precision as GLU has them.
void normalize(float v[3]) {
    const float r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays as it is, instead of turning into NaNs.
    if (r == 0.0f) return;
    v[0] /= r;
    v[1] /= r;
    v[2] /= r;
}

// `out` must be neither input: its first elements are written before the inputs are last read.
void cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

namespace web {
// The :: reaches the file's variable, which this function's own name hides here.
float lineWidth() { return ::lineWidth; }

void setAlphaMode(AlphaMode mode) {
    alpha = mode;
    // The crawl's background is black, opaque or not at all.
    glClearColor(0.0f, 0.0f, 0.0f, mode == AlphaMode::kOpaque ? 1.0f : 0.0f);
}
AlphaMode alphaMode() { return alpha; }
}  // namespace web

void glMatrixMode(GLenum mode) {
    if (mode == GL_MODELVIEW) current = &modelView;
    else if (mode == GL_PROJECTION) current = &projection;
}

void glLoadIdentity() { top() = kIdentity; }

void glPushMatrix() {
    // On the projection stack one push fits: with top at 1, 1 + 1 >= 2 and the next is ignored.
    if (current->top + 1 >= current->depth) return;  // GL's stack overflow: nothing changes
    current->level[current->top + 1] = top();
    ++current->top;
}

void glPopMatrix() {
    if (current->top > 0) --current->top;
}

void glMultMatrixf(const GLfloat* m) {
    Matrix by;
    std::memcpy(by.m, m, sizeof by.m);
    multiplyTop(by);
}

void glMultMatrixd(const GLdouble* m) {
    Matrix by;
    for (int k = 0; k < 16; ++k) by.m[k] = static_cast<float>(m[k]);
    multiplyTop(by);
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    float* m = top().m;
    // A translation changes only the fourth column. From the identity, (2, 3, 4) makes it 2, 3, 4,
    // 1.
    for (int row = 0; row < 4; ++row) m[12 + row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
}

void glTranslated(GLdouble x, GLdouble y, GLdouble z) {
    glTranslatef(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
    float* m = top().m;
    for (int row = 0; row < 4; ++row) {
        m[row] *= x;
        m[4 + row] *= y;
        m[8 + row] *= z;
    }
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    const float radians = static_cast<float>(angle * M_PI / 180.0);
    float s = std::sin(radians);
    const float c = std::cos(radians);
    Matrix r = kIdentity;
    // Only the sign of x matters here, not its length: 90 degrees about +x turns +y to +z, about
    // -x to -z.
    if (x != 0.0f && y == 0.0f && z == 0.0f) {  // about the x axis, the one the crawl turns about
        if (x < 0.0f) s = -s;
        r.m[5] = c;
        r.m[10] = c;
        r.m[9] = -s;
        r.m[6] = s;
    } else {
        const float length = std::sqrt(x * x + y * y + z * z);
        if (length == 0.0f) return;
        x /= length;
        y /= length;
        z /= length;
        const float k = 1.0f - c;
        r.m[0] = x * x * k + c;
        r.m[4] = x * y * k - z * s;
        r.m[8] = x * z * k + y * s;
        r.m[1] = y * x * k + z * s;
        r.m[5] = y * y * k + c;
        r.m[9] = y * z * k - x * s;
        r.m[2] = z * x * k - y * s;
        r.m[6] = z * y * k + x * s;
        r.m[10] = z * z * k + c;
    }
    multiplyTop(r);
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue) {
    colour[0] = red;
    colour[1] = green;
    colour[2] = blue;
}

void glLineWidth(GLfloat width) {
    // Zero, a negative width or NaN keeps the width set before.
    if (width > 0.0f) lineWidth = width;
}

void glBegin(GLenum mode) {
    primitive.mode = mode;
    primitive.open = true;
    primitive.havePrevious = false;
    primitive.transform = multiply(projection.level[projection.top], modelView.level[modelView.top]);
}

void glVertex2f(GLfloat x, GLfloat y) {
    if (!primitive.open) return;
    const web::ClipPoint point = transformed(primitive.transform, x, y);
    // With GL_LINES, points A, B, C, D give AB and CD: B clears havePrevious, so C only starts a
    // pair. The colour is the one current at a segment's second point.
    if (primitive.havePrevious) {
        unsigned char rgba[4];
        web::strokeBytes(alpha, colour, rgba);
        web::addStrokeSegment(primitive.previous, point, rgba);
    }
    // A strip joins each point to the one before; separate lines pair them.
    primitive.havePrevious = primitive.mode == GL_LINE_STRIP || !primitive.havePrevious;
    primitive.previous = point;
}

void glEnd() { primitive.open = false; }

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    const double radians = fovy / 2 * M_PI / 180;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    // Each of these would divide by zero; the current matrix is left unchanged.
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    const double cotangent = std::cos(radians) / sine;
    GLdouble m[16] = {};
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    m[10] = -(zFar + zNear) / deltaZ;
    // Makes clip w the distance in front of the eye. With zNear 1 and zFar 3, m[10] is -2 and
    // m[14] is -3, so z = -1 gives -1 / 1 and z = -3 gives 3 / 3, the two ends of the depth range.
    m[11] = -1;
    m[14] = -2 * zNear * zFar / deltaZ;
    glMultMatrixd(m);
}

void gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
               GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
    float forward[3] = {static_cast<float>(centerX - eyeX), static_cast<float>(centerY - eyeY),
                        static_cast<float>(centerZ - eyeZ)};
    float up[3] = {static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ)};
    float side[3];
    normalize(forward);
    cross(forward, up, side);
    normalize(side);
    // Replaces the caller's up with one square to both other axes; it needs no normalizing, as
    // those are perpendicular unit vectors.
    cross(side, forward, up);
    Matrix m = kIdentity;
    m.m[0] = side[0];
    m.m[4] = side[1];
    m.m[8] = side[2];
    m.m[1] = up[0];
    m.m[5] = up[1];
    m.m[9] = up[2];
    m.m[2] = -forward[0];
    m.m[6] = -forward[1];
    m.m[10] = -forward[2];
    multiplyTop(m);
    // Multiplied in after the rotation, so that vertices are moved to the eye first and then
    // turned.
    glTranslated(-eyeX, -eyeY, -eyeZ);
}

void glutSwapBuffers() { web::drawStrokes(lineWidth); }
