#pragma once
// Each object kind's own data in a saved position, one serialiser pair per kind: the writer puts
// the kind's block after the common blocks; the reader reads it into a KindImage and checks it
// without touching any object; the apply step puts a checked image into a fresh object.
#include "extension-interface/ObjectHeader.h"
#include "player/objects/CounterObject.h"
#include "player/objects/QuestionObject.h"
#include "player/objects/RichTextObject.h"
#include "player/objects/TextObject.h"
#include "player/saves/PositionCodec.h"
#include "zrvs2/ZsFile.h"

#include <array>
#include <cstdint>
#include <string>

struct AppRecord;

struct KindImage {
    TextObject text{};
    std::string runTimeString; // text objects
    CounterObject counter{};
    QuestionData question{};
    std::array<uint8_t, kRichTextStateSize> richText{}; // rich-text objects' view, as saved
    uint32_t extensionIdentifier = 0;
    uint8_t extensionHasData = 0; // the plug-in's own data follows in the file
    uint32_t extensionDataSize = 0;
};

// What the writer of a kind is handed: the file handle (for plug-ins that write their own data)
// and the bytes not yet written to it.
struct KindSink {
    PositionOut& out;
    // Writes the bytes gathered so far to the file; false on a failed write.
    bool (*flush)(void* context);
    void* context;
    ZsInputFile file;
};

// A u32 byte count, then what `write` puts straight into the file after it (a plug-in's own
// data), so that a reader can check the whole file before any object exists to read it. False
// when a write fails or `write` answers false.
bool WriteCountedFileData(KindSink& sink, bool (*write)(void* context, ZsInputFile file), void* context);
template <class Write> bool WriteCountedFileData(KindSink& sink, const Write& write) {
    return WriteCountedFileData(
        sink, [](void* context, ZsInputFile file) { return (*static_cast<const Write*>(context))(file); },
        const_cast<Write*>(&write));
}

struct KindSerialiser {
    bool (*write)(KindSink& sink, ObjectHeader* object);
    // The image is read from the file; 0, or the load error (a short read is the reader's).
    int (*read)(PositionIn& in, AppRecord* app, int16_t kind, KindImage* image);
    // Puts the image into the object just created from that definition; false when the object
    // cannot take it.
    bool (*apply)(ObjectHeader* object, const KindImage& image);
};

// A plug-in object's data follows its kind data in the file; the loader hands the file to the
// plug-in once the object is made (ExtensionLoadsData).
bool ExtensionLoadsData(AppRecord* app, ObjectHeader* object, ZsInputFile file);

// The pair of a kind (2..9 built-in, 32..127 extensions); a kind without data has do-nothing cells.
const KindSerialiser& KindSerialiserOf(int16_t kind);
