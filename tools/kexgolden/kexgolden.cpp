// kexgolden: an application's golden test. Runs its simulator headless with a
// script (the simulated finger calibrating, the card folder in the slot) and
// compares every screenshot the script takes with the golden picture of the
// same name, pixel for pixel. kex_add_application makes one test of it per
// script; see `kexgolden --help`.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/frontend/png_file.h"
#include "board/frontend/script.h"
#include "tools/kexgolden/golden.h"

// Handed to posix_spawn, so the simulator inherits this process's whole environment.
extern char** environ;

namespace {

const char kUsage[] =
    "usage: kexgolden --sim SIMULATOR --script FILE --golden DIR --out DIR [--sdcard DIR]\n"
    "                 [--update] [-- SIMULATOR OPTIONS...]\n"
    "Runs SIMULATOR --headless --auto-calibrate --quiet with the script and the card\n"
    "folder, then compares each screenshot the script takes (shot NAME.png, written\n"
    "under --out) with DIR/NAME.png, pixel for pixel. A mismatch writes the\n"
    "screenshot beside the reference as NAME_err.png. --update, or\n"
    "KEX_UPDATE_GOLDENS=1 in the environment, writes the references instead: look\n"
    "at each before committing it.\n"
    "Exit status: 0 every screenshot matches; 1 one does not, or is missing; 2 bad\n"
    "command line or script; 3 the simulator failed (its output is shown).\n";

// Runs the command; its exit status, or -1 when it could not run or was
// stopped by a signal.
int Run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // posix_spawn, unlike posix_spawnp, does not search PATH, so argv[0] (the --sim value) must be
    // a path to the executable.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child killed by a signal returns -1, so main treats it as a failed simulator rather than
    // as success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string sim, script, golden, out, sdcard;
    // Update mode starts from the environment, and --update can only switch it on, never off.
    bool update = kexgolden::UpdatingGoldens();
    std::vector<std::string> extra;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument as this option's value; an option given last, such as a
        // trailing "--sim", yields false and exit status 2.
        auto value = [&](std::string* v) {
            if (i + 1 >= argc) return false;
            *v = argv[++i];
            return true;
        };
        bool ok = true;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--sim") {
            ok = value(&sim);
        } else if (a == "--script") {
            ok = value(&script);
        } else if (a == "--golden") {
            ok = value(&golden);
        } else if (a == "--out") {
            ok = value(&out);
        } else if (a == "--sdcard") {
            ok = value(&sdcard);
        } else if (a == "--update") {
            update = true;
        } else if (a == "--") {
            // Everything after "--" goes to the simulator unchanged, placed after the options
            // kexgolden sets itself.
            extra.assign(argv + i + 1, argv + argc);
            break;
        } else {
            // Any other word, including a stray positional argument, is rejected.
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "kexgolden: unknown or incomplete argument \"%s\"\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    // --sdcard is the only optional path; the other four must all be given.
    if (sim.empty() || script.empty() || golden.empty() || out.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    kexsim::Script steps;
    std::string error;
    if (!kexsim::LoadScript(script, &steps, &error)) {
        std::fprintf(stderr, "kexgolden: %s\n", error.c_str());
        return 2;
    }
    std::vector<std::string> shots;
    // Names are kept in script order; a name that appears twice is compared twice.
    for (const kexsim::ScriptStep& step : steps.steps) {
        if (step.op == kexsim::ScriptStep::Shot) shots.push_back(step.file);
    }
    if (shots.empty()) {
        std::fprintf(stderr, "kexgolden: %s takes no screenshot: nothing to compare\n", script.c_str());
        return 2;
    }
    // A fresh folder for the screenshots: none is left from an earlier run.
    std::error_code fault;
    // Errors from removal are ignored here; a folder that could not be removed still exists, so
    // create_directories returns false and the run stops with status 2.
    std::filesystem::remove_all(out, fault);
    if (!std::filesystem::create_directories(out, fault)) {
        std::fprintf(stderr, "kexgolden: cannot make the folder %s: %s\n", out.c_str(), fault.message().c_str());
        return 2;
    }
    std::vector<std::string> command = {sim, "--headless", "--auto-calibrate", "--quiet",
                                        "--script", script, "--screenshot-dir", out};
    if (!sdcard.empty()) {
        command.push_back("--sdcard");
        command.push_back(sdcard);
    }
    command.insert(command.end(), extra.begin(), extra.end());
    // -1 (could not start, or killed by a signal) and any nonzero exit both end the run with
    // status 3.
    const int status = Run(command);
    if (status != 0) {
        std::string line;
        // Echoes the full command, so the failing simulator run can be repeated by hand.
        for (const std::string& a : command) line += a + " ";
        std::fprintf(stderr, "kexgolden: the simulator ended with status %d: %s\n", status, line.c_str());
        return 3;
    }
    int failed = 0;
    for (const std::string& name : shots) {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        std::string message;
        // A screenshot the script names but the simulator did not write counts as a mismatch
        // (status 1), not as a simulator failure.
        if (!kexsim::ReadPng(out + "/" + name, &pixels, &w, &h, &error)) {
            std::fprintf(stderr, "kexgolden: %s\n", error.c_str());
            failed++;
        } else if (!kexgolden::CompareWithGolden(pixels, w, h, golden + "/" + name, update, &message)) {
            std::fprintf(stderr, "kexgolden: %s\n", message.c_str());
            failed++;
        }
    }
    // Every screenshot is checked before this point, so each mismatch is reported, not only the
    // first.
    if (failed) {
        std::fprintf(stderr, "kexgolden: %d of %zu screenshots of %s differ from %s\n", failed, shots.size(),
                     script.c_str(), golden.c_str());
        return 1;
    }
    std::printf("kexgolden: %zu screenshots of %s %s %s\n", shots.size(), script.c_str(),
                update ? "written to" : "match", golden.c_str());
    return 0;
}
