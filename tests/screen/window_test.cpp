// The real executable in its real window on the X display: what a viewer sees
// and what the window does when the viewer acts on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include <X11/keysym.h>

#include "program.h"
#include "x_display.h"

namespace {

using support::Box;
using support::Image;
using support::kHang;
using support::kProgramTitle;

// Rows of capitals that reach from the baseline to the cap height, so a
// row's top pixel line spans the whole row.
std::string blockRows(int rows) {
    std::string text;
    for (int i = 0; i < rows; ++i) text += "HHHHHHHH\n";
    return text;
}

// Where the picture's top row of text lies, in fractions of the window:
// its top edge and its left and right ends.
struct TopRow {
    double top = 0, left = 0, right = 0;
};

TopRow topRow(const Image& image) {
    const Box all = support::litBox(image);
    int left = image.width, right = -1;
    for (int y = all.top; y < std::min(all.top + 3, image.height); ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y).lit()) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {double(all.top) / image.height, double(left) / image.width, double(right) / image.width};
}

// Enough of the top row has risen into view to see its ends.
bool textInView(const Image& image) {
    const Box b = support::litBox(image);
    return !b.empty() && b.top < image.height - 30;
}

class WindowTest : public testing::Test {
protected:
    void TearDown() override {
        app_.reset();  // kills the program if a test left it running
    }

    // Starts the program on `captions` and waits for its window.
    void start(const std::string& captions, const std::vector<std::string>& args = {}) {
        dir_.write("captions.txt", captions);
        support::Launch launch = support::programIn(dir_.path());
        launch.args = args;
        app_ = std::make_unique<support::Child>(launch);
        try {
            window_ = x_.waitForWindow(kProgramTitle, app_->pid(), kHang);
        } catch (const support::Error&) {
            // What the program said, and whether it still runs, tell a hang from a crash.
            ADD_FAILURE() << "no window; the program is " << (app_->running() ? "still running" : "gone")
                          << "; its stderr:\n" << app_->err() << "\nits top-level windows: "
                          << x_.topLevelWindows(app_->pid()).size();
            throw;
        }
    }

    // Sets the window's size and returns a frame drawn at that size.
    Image resizeTo(int width, int height) {
        x_.resize(window_, width, height);
        x_.waitForSize(window_, width, height, kHang);
        // The resize painted the window over, so only whole frames the
        // program put since count. One begun before the program saw the new
        // size may still be among them when it covers the smaller window;
        // the program's loop takes in the size before its next frame, so the
        // ones after it are drawn at the new size.
        return x_.waitForNewFrames(window_, 3, kHang);
    }

    // The program's top-level windows. Under Wine a Windows program's X
    // client also holds Wine's own helper windows (its input-method window,
    // GL surfaces), all of them 1x1: those are not counted.
    std::vector<Window> ownWindows(pid_t owner) {
        std::vector<Window> windows = x_.topLevelWindows(owner);
        if (support::windowsProgram())
            windows.erase(std::remove_if(windows.begin(), windows.end(),
                                         [&](Window w) {
                                             const support::Geometry g = x_.geometry(w);
                                             return g.width == 1 && g.height == 1;
                                         }),
                          windows.end());
        return windows;
    }

    ScratchDir dir_;  // the program's working folder, holding captions.txt
    support::XDisplay x_;
    std::unique_ptr<support::Child> app_;
    Window window_ = 0;
};

// Every pixel is black or a shade of yellow: blue 0, red equal to green.
void expectBlackAndYellow(const Image& image) {
    int lit = 0, wrong = 0;
    for (const support::Pixel& p : image.pixels) {
        if (!p.lit()) continue;
        ++lit;
        if (p.b != 0 || p.r != p.g) ++wrong;
    }
    EXPECT_GT(lit, 0);
    EXPECT_LT(lit, static_cast<int>(image.pixels.size()) / 4) << "the background is black";
    EXPECT_EQ(wrong, 0) << "lit pixels that are not a shade of yellow";
}

TEST_F(WindowTest, BlackBackgroundAndYellowText) {
    start("Amber letters on the dark\nrise slowly out of sight\n\nand are gone\n");
    Image image = x_.waitForPicture(window_, textInView, kHang);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        expectBlackAndYellow(image);
        image = x_.waitForNewFrames(window_, 5, kHang);
    }
}

TEST_F(WindowTest, TextRisesFromTheBottomEdgeAndShrinks) {
    start(blockRows(30));
    // The first text to show comes up at the bottom edge.
    const Image first = x_.waitForPicture(window_, support::anyLit, kHang);
    EXPECT_GT(support::litBox(first).top, support::kProgramHeight * 3 / 4);
    const Image early = x_.waitForPicture(window_, textInView, kHang);
    const TopRow a = topRow(early);
    const TopRow b = topRow(
        x_.waitForPicture(window_, [&](const Image& now) { return topRow(now).top < a.top - 0.05; }, kHang));
    EXPECT_GT(b.left, a.left) << "the top row narrows from the left";
    EXPECT_LT(b.right, a.right) << "and from the right";
}

// Resized to another shape, the window shows the same square field of view
// stretched over it: the text lies at the same place relative to the window.
// The text moves all the while, so the frame at the new shape is compared
// with the frames just before and just after it at the first shape.
struct Shape {
    const char* name;
    int width, height;
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class ResizeTest : public WindowTest, public testing::WithParamInterface<Shape> {};

TEST_P(ResizeTest, PictureFillsTheNewShape) {
    const Shape shape = GetParam();
    start(blockRows(3));
    x_.waitForPicture(window_, textInView, kHang);
    const TopRow before = topRow(x_.waitForNewFrames(window_, 1, kHang));
    const Image resized = resizeTo(shape.width, shape.height);
    const TopRow during = topRow(resized);
    const TopRow after = topRow(resizeTo(support::kProgramWidth, support::kProgramHeight));

    ASSERT_EQ(resized.width, shape.width);
    ASSERT_EQ(resized.height, shape.height);
    expectBlackAndYellow(resized);
    // Pixels are whole: allow two of the smaller window's and of the first.
    const double dx = 2.0 / shape.width + 2.0 / support::kProgramWidth;
    const double dy = 2.0 / shape.height + 2.0 / support::kProgramHeight;
    const auto between = [](double v, double a, double b, double slack) {
        return std::min(a, b) - slack <= v && v <= std::max(a, b) + slack;
    };
    EXPECT_PRED4(between, during.top, before.top, after.top, dy);
    EXPECT_PRED4(between, during.left, before.left, after.left, dx);
    EXPECT_PRED4(between, during.right, before.right, after.right, dx);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ResizeTest,
                         testing::Values(Shape{"square", 400, 400}, Shape{"wide", 1200, 150},
                                         Shape{"tall", 200, 900}, Shape{"large", 1000, 1000}),
                         [](const testing::TestParamInfo<Shape>& info) { return info.param.name; });

TEST_F(WindowTest, KeysAndClicksChangeNothing) {
    start(blockRows(3));
    const Image before = x_.waitForPicture(window_, textInView, kHang);
    const KeySym keys[] = {XK_Escape, XK_q, XK_Q, XK_space, XK_Return, XK_F1, XK_Left, XK_Up, XK_plus, XK_f, XK_p};
    for (KeySym key : keys) x_.sendKey(window_, key);
    for (unsigned int button = 1; button <= 5; ++button) {
        x_.sendClick(window_, support::kProgramWidth / 2, support::kProgramHeight / 2, button);
        x_.sendClick(window_, support::kProgramWidth / 3, support::kProgramHeight / 3, button);
    }
    x_.sync();
    // The crawl goes on from where it was, rising further; nothing restarted it.
    const Image after = x_.waitForNewFrames(window_, 3, kHang);
    EXPECT_LE(topRow(after).top, topRow(before).top);
    x_.waitForPicture(window_, [&](const Image& now) { return topRow(now).top < topRow(after).top; }, kHang);
    EXPECT_TRUE(app_->running());
    EXPECT_EQ(x_.windowsTitled(kProgramTitle, app_->pid()).size(), 1u);
    const support::Geometry g = x_.geometry(window_);
    EXPECT_EQ(g.width, support::kProgramWidth);
    EXPECT_EQ(g.height, support::kProgramHeight);
    EXPECT_EQ(app_->out(), "");
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProgramNormally) {
    start(blockRows(3));
    x_.waitForPicture(window_, support::anyLit, kHang);
    const auto asked = std::chrono::steady_clock::now();
    x_.close(window_);
    const auto status = app_->waitExit(kHang);
    ASSERT_TRUE(status) << "still running after the window was closed";
    RecordProperty("close_to_exit_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - asked)
                                        .count()));
    EXPECT_TRUE(status->exited) << "signal " << status->signal;
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(app_->out(), "");
    EXPECT_EQ(app_->err(), support::toolkitStartNoise());
    EXPECT_TRUE(x_.windowsTitled(kProgramTitle, app_->pid()).empty());
}

// The sample captions that come with the program (or, with
// TOLVAREN_SAMPLE_CAPTIONS and TOLVAREN_PROGRAM, those of an installed copy)
// show yellow text on black, and the window closes as it should.
TEST_F(WindowTest, SampleCaptionsShowTheirText) {
    const std::string sample = readFile(support::sampleCaptions());
    ASSERT_FALSE(sample.empty()) << support::sampleCaptions();
    start(sample);
    expectBlackAndYellow(x_.waitForPicture(window_, textInView, kHang));
    x_.close(window_);
    const auto status = app_->waitExit(kHang);
    ASSERT_TRUE(status) << "still running after the window was closed";
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(app_->out(), "");
}

// The program reads no arguments, not even those the toolkit would take.
class ArgumentsTest : public WindowTest, public testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(ArgumentsTest, OneWindowAt800x400AsAlways) {
    start(blockRows(3), GetParam());
    x_.waitForPicture(window_, support::anyLit, kHang);
    EXPECT_EQ(ownWindows(app_->pid()).size(), 1u) << "one window and no other";
    EXPECT_TRUE(x_.viewable(window_));
    const support::Geometry g = x_.geometry(window_);
    EXPECT_EQ(g.width, support::kProgramWidth);
    EXPECT_EQ(g.height, support::kProgramHeight);
    EXPECT_TRUE(app_->running());
    EXPECT_EQ(app_->out(), "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, ArgumentsTest,
    testing::Values(std::vector<std::string>{}, std::vector<std::string>{"-geometry", "200x200+50+50"},
                    std::vector<std::string>{"-iconic"}, std::vector<std::string>{"-display", ":nowhere"},
                    std::vector<std::string>{"-gldebug", "-direct", "-sync"}, std::vector<std::string>{"--help"},
                    std::vector<std::string>{"other.txt"}),
    [](const testing::TestParamInfo<std::vector<std::string>>& info) {
        std::string name = "args";
        for (const std::string& a : info.param)
            for (char c : a)
                if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        return info.param.empty() ? std::string("none") : name;
    });

}  // namespace
