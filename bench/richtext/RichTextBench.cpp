// Reading and laying out a 1 MB RTF document (made here: paragraphs of words in several fonts,
// sizes, styles and colours, with tab stops and indents) against the system's `unrtf --text` on
// the same file, in one run. Prints the ratio of the median times (1.0: as fast as unrtf).
#include "bench/common/BenchReport.h"
#include "player/richtext/RichLayout.h"
#include "player/richtext/RichSurfaceDevice.h"
#include "player/richtext/RtfReader.h"

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Generates one RTF text per process and feeds the same bytes to two timed loops: a child process
// that reads them from a temporary file, and the player's reader, which takes them from memory.
// The text and its file are each made on first use and then shared. The main function runs both
// loops, removes the file, and only then turns the two medians into a ratio.
extern char** environ;

namespace {

std::string MakeRtf(size_t bytes) {
    static const char* kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "theta", "kappa",
                                   "lambda", "omicron", "sigma", "upsilon", "omega", "caf\\'e9", "na\\'efve"};
    std::string s = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}"
                    "{\\f2\\fmodern Courier New;}}{\\colortbl;\\red200\\green0\\blue0;\\red0\\green120\\blue0;}\n";
    uint32_t x = 12345;
    // The seed is fixed, so every run measures the same text. The shift drops the low bits, which
    // repeat with short periods in a generator modulo 2^32: the lowest one merely alternates.
    auto next = [&x] { return x = x * 1664525u + 1013904223u, x >> 8; };
    // The size is checked only between paragraphs, so the result runs past the target by up to one
    // paragraph.
    while (s.size() < bytes) {
        // Clears the previous paragraph's indents and tab stops, which would otherwise carry over.
        s += "\\pard";
        if (next() % 3 == 0) s += "\\li360\\fi-180";
        if (next() % 4 == 0) s += "\\tx1440\\tx2880";
        s += (next() % 5 == 0) ? "\\qc" : "\\ql";
        const int words = 20 + int(next() % 60);
        for (int w = 0; w < words; ++w) {
            switch (next() % 12) {
                case 0: s += "{\\b "; break;
                case 1: s += "{\\i\\cf1 "; break;
                case 2: s += "{\\f1\\fs28 "; break;
                case 3: s += "{\\f2\\ul\\cf2 "; break;
                // Plain words, 8 cases in 12, open a group too, so the closing brace below always
                // has its match.
                default: s += "{"; break;
            }
            s += kWords[next() % (sizeof kWords / sizeof *kWords)];
            s += (next() % 9 == 0) ? "}\\tab " : "} ";
        }
        s += "\\par\n";
    }
    return s + "}";
}

const std::string& Document() {
    static const std::string d = MakeRtf(zrbench::Smoke() ? 64u << 10 : 1u << 20);
    return d;
}

const std::string& DocumentPath() {
    static const std::string path = [] {
        char name[] = "/tmp/zr-richtext-bench-XXXXXX";
        // Replaces the X's in place, hence the writable array.
        const int fd = mkstemp(name);
        if (fd >= 0) {
            const std::string& d = Document();
            const bool whole = write(fd, d.data(), d.size()) == ssize_t(d.size());
            close(fd);
            if (!whole) unlink(name);
        }
        return std::string(name);
    }();
    return path;
}

void BM_Unrtf(benchmark::State& state) {
    // Fetched before the loop, so making and writing the document is not timed.
    const std::string path = DocumentPath();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char program[] = "/usr/bin/unrtf", text[] = "--text";
    char* argv[] = {program, text, const_cast<char*>(path.c_str()), nullptr};
    for (auto _ : state) {
        pid_t pid;
        int status = 0;
        // Spawning returns an error number rather than -1. Waiting inside the loop makes the time
        // cover the child's whole life, start-up included.
        if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("unrtf did not run");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

void BM_ReadAndLayout(benchmark::State& state) {
    const std::string& d = Document();
    // There is no surface behind the device: this loop lays out but draws nothing.
    RichSurfaceDevice device(nullptr);
    for (auto _ : state) {
        RichDocument* doc = CreateDocument();
        SetDocumentParam(doc, 1, 600, 400);
        if (!LoadRtf(doc, &device, d.data(), int64_t(d.size()))) state.SkipWithError("the document did not load");
        benchmark::DoNotOptimize(doc->groups.data());
        DestroyDocument(doc);
    }
}

// Wall-clock time is needed because the child's work does not count as this process's CPU time.
// Both units must stay milliseconds, as main prints the figures unscaled.
BENCHMARK(BM_Unrtf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAndLayout)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    double unrtf = 0, ours = 0;
    const bool ok = zrbench::MedianRatioOfFive(argc, argv, "BM_Unrtf", "BM_ReadAndLayout", &unrtf, &ours);
    // Comes before the check so that the file also goes when a benchmark failed.
    unlink(DocumentPath().c_str());
    if (!ok) {
        std::fprintf(stderr, "no ratio: a benchmark did not run\n");
        return 1;
    }
    std::printf("reading and laying out %zu bytes of RTF: %.3g ms; unrtf --text: %.3g ms\n", Document().size(), ours,
                unrtf);
    zrbench::PrintMeasure("richtext_read_layout_vs_unrtf", ours / unrtf, zrbench::Goal::AtMost, 1.0);
    return 0;
}
