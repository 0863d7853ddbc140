// The program under test: where it is, how it is started, and its inputs.
#include "program.h"

#include "sample_rows.h"
#include "settings.h"

namespace support {

std::string programPath() { return textSetting("TOLVAREN_PROGRAM", TOLVAREN_EXECUTABLE); }

Launch programIn(const std::filesystem::path& dir) {
    Launch launch;
    launch.program = programPath();
    launch.workingDir = dir;
    // One command, its path as it stands: a path may hold blanks.
    const std::string wrapper = textSetting("TOLVAREN_PROGRAM_WRAPPER", "");
    if (!wrapper.empty()) launch.wrapper.push_back(wrapper);
    launch.env = glChildEnv();
    return launch;
}

std::vector<std::string> glChildEnv() {
#ifdef TOLVAREN_SANITIZED
    return {"ASAN_OPTIONS=" + textSetting("ASAN_OPTIONS", "") + ":detect_leaks=0"};
#else
    return {};
#endif
}

bool windowsProgram() {
    const std::string path = programPath();
    const std::string suffix = ".exe";
    return path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string openFailure() { return windowsProgram() ? "\r" + kOpenFailure : kOpenFailure; }

std::string toolkitStartNoise() {
    if (!windowsProgram()) return "";
    return "freeglut (tolvaren-scroller): fgPlatformInitialize: CreateDC failed, Screen size info may be incorrect\r\n"
           "This is quite likely caused by a bad '-display' parameter\r\n";
}

// Without an X display Wine gives a Windows program no window at all.
std::string noDisplayComplaint() { return windowsProgram() ? "Failed to create a window" : "failed to open display"; }

std::filesystem::path sampleCaptions() { return textSetting("TOLVAREN_SAMPLE_CAPTIONS", TOLVAREN_SAMPLE_CAPTIONS); }

std::string fullTable(int rows) { return sampleRowsText(rows, false); }

}  // namespace support
