/*
 * Turns a frame's clip-space segments into triangles and draws them in one WebGL call. A segment
 * is clipped and brought to device coordinates when added, but widened only when drawn, since its
 * width in those units depends on the viewport set at that moment. The queue and the GL objects
 * are shared by the whole file, and a GL context must be current by the first draw that has
 * strokes.
 */
#include "web/stroke_batch.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <vector>

namespace web {
namespace {

struct Segment {
    NdcPoint from, to;
    unsigned char rgba[4];
};

struct Vertex {
    NdcPoint position;
    unsigned char rgba[4];
};

// Positions arrive in device coordinates and colours as bytes, already
// clamped: nothing is left for the shaders but to pass them on.
constexpr const char* kVertexShader = R"(
attribute vec2 position;
attribute vec4 colour;
varying vec4 fragmentColour;
void main() {
    fragmentColour = colour;
    gl_Position = vec4(position, 0.0, 1.0);
}
)";
constexpr const char* kFragmentShader = R"(
precision mediump float;
varying vec4 fragmentColour;
void main() {
    gl_FragColor = fragmentColour;
}
)";
constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kColourAttribute = 1;

std::vector<Segment> segments;  // this frame's, in drawing order
std::vector<Vertex> vertices;   // kept between frames, so a frame maps no fresh pages
// Zero until the first draw with strokes; GL gives no program the name 0, so this also tells
// whether setUp has run.
GLuint program = 0;
GLuint buffer = 0;

GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

void setUp() {
    program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, kFragmentShader));
    // Bound locations take effect at the next link, so both calls must come before glLinkProgram.
    glBindAttribLocation(program, kPositionAttribute, "position");
    glBindAttribLocation(program, kColourAttribute, "colour");
    glLinkProgram(program);
    glGenBuffers(1, &buffer);
}

}  // namespace

void addStrokeSegment(const ClipPoint& a, const ClipPoint& b, const unsigned char rgba[4]) {
    Segment s;
    if (!clipSegment(a, b, s.from, s.to)) return;
    for (int k = 0; k < 4; ++k) s.rgba[k] = rgba[k];
    segments.push_back(s);
}

void drawStrokes(float width) {
    if (segments.empty()) return;
    if (program == 0) setUp();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    vertices.clear();
    for (const Segment& s : segments) {
        // Six vertices, two triangles, for each segment. A level stroke of width 3 in a viewport
        // 400 high reaches 3 / 400 = 0.0075 above and below its line: 0.015 of the 2 units the
        // height spans, or 3 pixels.
        for (const NdcPoint& p : widenSegment(s.from, s.to, width, viewport[2], viewport[3]))
            vertices.push_back({p, {s.rgba[0], s.rgba[1], s.rgba[2], s.rgba[3]}});
    }
    segments.clear();

    glUseProgram(program);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(kPositionAttribute);
    glEnableVertexAttribArray(kColourAttribute);
    glVertexAttribPointer(kPositionAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    // GL_TRUE scales the bytes to 0.0 to 1.0, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(kColourAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, rgba)));
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
}

}  // namespace web
