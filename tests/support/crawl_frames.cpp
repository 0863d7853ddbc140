// Frames for the frame tests, drawn and read back through the capture library.
#include "crawl_frames.h"

#define GL_GLEXT_PROTOTYPES  // glBeginQuery and friends, GL 1.5
#include <GL/gl.h>
#include <GL/glext.h>

#include "captions/captions.h"
#include "crawl/capture.h"
#include "crawl/clock.h"
#include "crawl/view.h"
#include "program.h"

namespace support {

void openFrameWindow() { openCrawlWindow("crawl-frames", kProgramWidth, kProgramHeight); }

// Each row must be under 79 bytes and free of CR LF, LF, SUB and NUL, or the loader cuts or splits
// it; an empty list still gives one empty row.
void setCaptionRows(const std::vector<std::string>& rows) {
    std::string bytes;
    // LF goes before every row but the first: {"a", "", "b"} becomes "a\n\nb", three rows.
    for (std::size_t i = 0; i < rows.size(); ++i) bytes += (i ? "\n" : "") + rows[i];
    CaptionReader reader;
    beginCaptions(reader, captionTable);
    feedCaptions(reader, captionTable, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    endCaptions(reader, captionTable);
}

Image drawCrawlFrame(int width, int height) {
    const RgbFrame frame = captureCrawlFrame(captionTable, crawlState, width, height);
    Image image(width, height);
    // Copied in order, so row order stays as captured; pixel 2 takes bytes 6 to 8.
    for (std::size_t k = 0; k < image.pixels.size(); ++k)
        image.pixels[k] = {frame.rgb[3 * k], frame.rgb[3 * k + 1], frame.rgb[3 * k + 2]};
    return image;
}

long drawnSamples(int width, int height) {
    // Made once and reused, so a GL context must be current by the first call.
    static GLuint query = 0;
    if (query == 0) glGenQueries(1, &query);
    targetCrawlFrame(width, height);
    glBeginQuery(GL_SAMPLES_PASSED, query);
    renderFrame();
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint samples = 0;
    // GL_QUERY_RESULT waits until the drawing is done, so the count is final.
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
    return static_cast<long>(samples);
}

}  // namespace support
