// Rich text whose cost could grow faster than its size, through the code the rich-text object
// runs: a paragraph with a format at every character (read, laid out and drawn; and inserted
// into a document and drawn), and a text of many paragraphs inserted into a document. Each is
// timed at two sizes eight times apart; the printed growth is the ratio of the time per
// character, or per paragraph, of the larger to the smaller (1: in proportion to the size).
#include "bench/common/BenchReport.h"
#include "player/richtext/RichDrawing.h"
#include "player/richtext/RichEditing.h"
#include "player/richtext/RichLayout.h"
#include "player/richtext/RichSurfaceDevice.h"
#include "player/richtext/RtfReader.h"
#include "zrvs2/ZsSurface.h"

#include <cstdio>
#include <string>

namespace {

const std::string kHead = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}"
                          "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\f0\\fs20 ";

// n characters, each in a format of its own, a blank every eight.
std::string Formatted(int n) {
    std::string body = kHead;
    for (int i = 0; i < n; ++i) {
        body += i % 2 ? "\\b\\cf2 " : "\\b0\\cf1 ";
        body += i % 8 == 7 ? ' ' : char('a' + i % 26);
    }
    return body + "}";
}

std::string Paragraphs(int n) {
    std::string body = kHead;
    for (int i = 0; i < n; ++i) body += "x\\par ";
    return body + "}";
}

struct Stage {
    ZsSurface surface;
    Stage() {
        ZsSurfaceInit(&surface);
        ZsSurfaceCreate(&surface, 480, 320, nullptr);
    }
    ~Stage() { ZsSurfaceFree(&surface); }
};

RichDocument* Load(RichDevice* device, const std::string& rtf) {
    RichDocument* d = CreateDocument();
    SetDocumentParam(d, 1, 480, 320);
    LoadRtf(d, device, rtf.data(), int64_t(rtf.size()));
    return d;
}

void Draw(RichDocument* d, RichDevice* device) {
    DrawDocument(d, device, nullptr, kDrawContent | kDrawBackground);
}

// Read, laid out, drawn.
void ReadAndDraw(benchmark::State& state, const std::string* rtf) {
    Stage stage;
    RichSurfaceDevice device(&stage.surface);
    for (auto _ : state) {
        RichDocument* d = Load(&device, *rtf);
        Draw(d, &device);
        DestroyDocument(d);
    }
}

// Inserted at the start of a document of one paragraph, drawn.
void InsertAndDraw(benchmark::State& state, const std::string* rtf) {
    Stage stage;
    RichSurfaceDevice device(&stage.surface);
    const std::string base = kHead + "Base text\\par}";
    for (auto _ : state) {
        RichDocument* d = Load(&device, base);
        RichDocument* t = LoadRtfIntoTemp(d, &device, rtf->data(), int64_t(rtf->size()));
        BeginDocumentDc(d, &device);
        if (t) InsertDocument(d, TextPosition{}, t);
        EndDocumentDc(d);
        DestroyTempDocument(t);
        Draw(d, &device);
        DestroyDocument(d);
    }
}

struct Pair {
    const char* name;
    void (*run)(benchmark::State&, const std::string*);
    std::string (*make)(int);
    int small, large;
    std::string smallText, largeText;
};

Pair kPairs[] = {
    {"formatted_read_draw", ReadAndDraw, Formatted, 4000, 32000, {}, {}},
    {"formatted_insert_draw", InsertAndDraw, Formatted, 4000, 32000, {}, {}},
    {"paragraphs_insert_draw", InsertAndDraw, Paragraphs, 10000, 80000, {}, {}},
};

} // namespace

int main(int argc, char** argv) {
    const int scale = zrbench::Smoke() ? 8 : 1;
    for (Pair& p : kPairs) {
        p.small /= scale, p.large /= scale;
        p.smallText = p.make(p.small), p.largeText = p.make(p.large);
        benchmark::RegisterBenchmark((std::string(p.name) + "_small").c_str(), p.run, &p.smallText)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string(p.name) + "_large").c_str(), p.run, &p.largeText)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    zrbench::RatioReporter reporter("median");
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=3";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!zrbench::Smoke()) args.push_back(repetitions), args.push_back(aggregates);
    if (!zrbench::RunBenchmarks(args, &reporter)) return 1;
    for (const Pair& p : kPairs) {
        const auto small = reporter.times.find(std::string(p.name) + "_small");
        const auto large = reporter.times.find(std::string(p.name) + "_large");
        if (small == reporter.times.end() || large == reporter.times.end() || small->second <= 0) {
            std::fprintf(stderr, "no growth for %s: a benchmark did not run\n", p.name);
            return 1;
        }
        const double growth = (large->second / p.large) / (small->second / p.small);
        std::printf("%s: %d in %.3g ms, %d in %.3g ms\n", p.name, p.small, small->second, p.large,
                    large->second);
        zrbench::PrintMeasure(std::string("richtext_") + p.name + "_growth", growth, zrbench::Goal::AtMost,
                              2.0);
    }
    return 0;
}
