// The real tolvaren-record, started by a test in a folder of its own.
#include "recorder_run.h"

#include "program.h"

namespace recording {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

support::Launch recorder(const fs::path& dir, const std::vector<std::string>& args) {
    support::Launch launch;
    launch.program = TOLVAREN_RECORD;
    launch.args = args;
    launch.workingDir = dir;
    launch.env = support::glChildEnv();
    return launch;
}

support::Outcome record(const fs::path& dir, const std::vector<std::string>& args) {
    return support::runToEnd(recorder(dir, args), 60s);
}

void copySample(const fs::path& dir) { fs::copy_file(support::sampleCaptions(), dir / "captions.txt"); }

support::Launch withFaults(support::Launch launch, const std::vector<std::string>& settings) {
    // LD_PRELOAD splits at blanks, which the build's path may hold: the shim
    // by its name alone, found in its folder.
    const fs::path shim = TOLVAREN_FAULT_SHIM;
    launch.env.push_back("LD_PRELOAD=" + shim.filename().string());
    launch.env.push_back("LD_LIBRARY_PATH=" + shim.parent_path().string());
    launch.env.insert(launch.env.end(), settings.begin(), settings.end());
#ifdef TOLVAREN_SANITIZED
    // Preloaded, the shim comes before ASan's runtime, which would refuse
    // to start: the shim's pthread_create and operator new must come first,
    // and its malloc is ASan's all the same.
    for (std::string& e : launch.env)
        if (e.rfind("ASAN_OPTIONS=", 0) == 0) e += ":verify_asan_link_order=0";
#endif
    return launch;
}

support::Launch onATerminal(support::Launch launch) {
    std::string command = "'" + launch.program + "'";
    for (const std::string& a : launch.args) command += " " + a;
    launch.program = "script";
    launch.args = {"-q", "-e", "-c", command, "/dev/null"};
    return launch;
}

}  // namespace recording
