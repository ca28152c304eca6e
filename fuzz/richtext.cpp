// The RTF reader and the layout over any bytes: no crash, no hang, and every document keeps its
// invariants (runs and words cover each paragraph's text, lines take every word). The first byte
// chooses the view width and whether the bytes are read as RTF or as plain text.
#include "tests/richtext/RichTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int viewWidth = 1 + data[0] * 4;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    int result = 0;
    DocumentPtr d = (data[0] & 1) ? LoadPlain(text, &result, viewWidth) : LoadRtfText(text, &result, viewWidth);
    const std::string broken = BrokenInvariant(d.get());
    if (!broken.empty()) {
        std::fprintf(stderr, "broken document: %s\n", broken.c_str());
        std::abort();
    }
    // Zoomed placement after the load, as the object does.
    SetDocumentParam(d.get(), 5, 1 + data[0] % 400, 0);
    LayoutGroups(d.get());
    return 0;
}
