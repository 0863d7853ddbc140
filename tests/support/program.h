// The program under test, and what every test of it expects to see.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "process.h"

namespace support {

using namespace std::chrono_literals;

inline const std::string kProgramTitle = "Tolvaren scroller";  // its window's title
inline const std::string kOpenFailure = "\nError opening file :captions.txt";  // all it writes when it cannot open the file
constexpr int kProgramWidth = 800;   // its window at start, pixels
constexpr int kProgramHeight = 400;
// Only a hung program or X server takes this long; a sanitized build runs
// several times slower, and beside other work on two cores slower still.
#ifdef __SANITIZE_ADDRESS__
constexpr auto kHang = 120s;
#else
constexpr auto kHang = 20s;
#endif

// The executable under test: $TOLVAREN_PROGRAM when set (an installed or
// packaged copy, say), else the one this build made.
std::string programPath();

// The launch of the program under test in `dir`, with our environment, behind
// the wrapper command named in $TOLVAREN_PROGRAM_WRAPPER (one executable,
// its path taken whole, blanks and all; e.g. scripts/wine-program.sh) when
// that is set.
Launch programIn(const std::filesystem::path& dir);

// What the environment of a child that holds a Mesa GL context (the
// program, the recorder, the snapshot tool) adds in this build: under the
// sanitizers, no leak check, for the driver leaves blocks at exit that
// LeakSanitizer cannot attribute once the driver is unloaded; every other
// check stays on. Nothing in other builds.
std::vector<std::string> glChildEnv();

// Whether the program under test is a Windows program (its path ends in
// ".exe"), started behind Wine as the wrapper.
bool windowsProgram();

// All the program writes when it cannot open the file: kOpenFailure, whose
// line end arrives as CR LF from a Windows program (standard output is a
// text stream there).
std::string openFailure();

// What the toolkit alone writes to stderr on a good start: nothing, but
// under Wine freeglut's complaint that CreateDC fails for the name of the X
// display, which Wine hands on to Windows programs in DISPLAY (a Windows
// desktop sets no DISPLAY).
std::string toolkitStartNoise();

// A part of what the toolkit writes to stderr when no display can be had.
std::string noDisplayComplaint();

// The sample caption file that comes with the program: $TOLVAREN_SAMPLE_CAPTIONS
// when set, else the repository's captions.txt.
std::filesystem::path sampleCaptions();

// The first `rows` sample rows (sample_rows.h), 60 characters each, the last
// with no line end, so the table holds exactly `rows` rows.
std::string fullTable(int rows = 200);

}  // namespace support
