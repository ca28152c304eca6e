// The RTF reader, the layout and the insertion of a text into a document over any bytes: no
// crash, no hang, and every document keeps its invariants (runs and words cover each
// paragraph's text, lines take every word). The first byte chooses the view width, whether the
// bytes are read as RTF or as plain text, and whether they make a document of their own (as a
// file loaded into the object) or are inserted into a document at one of its characters (as a
// text or file inserted at a range), the way the insertion actions do: RTF first, plain text
// when that does not load.
#include "player/richtext/RichEditing.h"
#include "tests/richtext/RichTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(const RichDocument* d) {
    const std::string broken = BrokenInvariant(d);
    if (broken.empty()) return;
    std::fprintf(stderr, "broken document: %s\n", broken.c_str());
    std::abort();
}

// The document an insertion goes into: paragraphs of several runs, with and without marks.
const std::string kTarget = "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 One {\\b two} three\\par "
                            "{\\i Four} five\\par Six}";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int viewWidth = 1 + data[0] * 4;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 2) {
        static FixedMetricsDevice device;
        DocumentPtr d = LoadRtfText(kTarget, nullptr, viewWidth);
        RichDocument* temp = LoadRtfIntoTemp(d.get(), &device, text.data(), int64_t(text.size()));
        if (!temp) temp = LoadPlainIntoTemp(d.get(), &device, text.data(), int64_t(text.size()));
        if (!temp) return 0;
        Check(temp);
        // A place in one of the three paragraphs, the end of each included.
        const int paragraph = (data[0] >> 2) % 3;
        const int character = (data[0] >> 4) % (Para(d.get(), size_t(paragraph)).TextLength() + 1);
        BeginDocumentDc(d.get(), &device);
        InsertDocument(d.get(), TextPosition{0, paragraph, 0, 0, int16_t(character)}, temp);
        EndDocumentDc(d.get());
        DestroyTempDocument(temp);
        Check(d.get());
        return 0;
    }
    int result = 0;
    DocumentPtr d = (data[0] & 1) ? LoadPlain(text, &result, viewWidth) : LoadRtfText(text, &result, viewWidth);
    Check(d.get());
    // Zoomed placement after the load, as the object does.
    SetDocumentParam(d.get(), 5, 1 + data[0] % 400, 0);
    LayoutGroups(d.get());
    return 0;
}
