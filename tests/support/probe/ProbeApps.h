#pragma once
// Applications that list plug-ins, for the extension host's tests: the extension list chunks
// (0x2228, or 0x2234 with its longer entries) and a small application around them.
#include "tests/support/AppParts.h"
#include "tests/support/probe/Probe.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace zrtest {

inline constexpr uint16_t kIdExtensionListNewFormat = 0x2234;

struct ListedPlugin {
    ListedPlugin(uint16_t slot, std::string name, std::string subName = "", std::optional<int16_t> size = {})
        : slot(slot), name(std::move(name)), subName(std::move(subName)), size(size) {}
    uint16_t slot;
    std::string name;
    std::string subName;
    std::optional<int16_t> size; // the entry's size field; a lie when set
};

// The body of an extension list: entry count, slot count, then the entries.
inline Bytes ExtensionListBody(const std::vector<ListedPlugin>& plugins, uint16_t slotCount,
                               bool newFormat = false) {
    Bytes b;
    b.u16(uint16_t(plugins.size())).u16(slotCount);
    for (const ListedPlugin& p : plugins) {
        Bytes entry;
        entry.u16(0).u16(p.slot).zeros(newFormat ? 12 : 4).cstr(p.name).cstr(p.subName);
        entry.patchU16(0, uint16_t(p.size.value_or(int16_t(entry.size()))));
        b.raw(entry);
    }
    return b;
}

// A one-frame application (more with frames) with its lists before the frames.
inline std::vector<uint8_t> AppListing(const std::vector<Bytes>& lists, bool newFormat = false,
                                       int frames = 1, const std::vector<EmbeddedData>& embedded = {}) {
    AppWriter app;
    app.textChunk(kIdBuildFolderB, "C:\\Build\\");
    AppHeaderSpec header;
    header.frameCount = uint32_t(frames);
    app.chunk(kIdAppHeader, AppHeaderBody(header));
    app.textChunk(kIdAppName, "Plug-in test");
    app.chunk(kIdFrameWindowMarker, Bytes().u32(0));
    for (const Bytes& list : lists)
        app.chunk(newFormat ? kIdExtensionListNewFormat : uint16_t(kIdExtensionList), list);
    if (!embedded.empty()) app.chunk(kIdEmbeddedFiles, EmbeddedFilesBody(embedded));
    for (int i = 0; i < frames; ++i) app.chunk(kIdFrameEntry, FrameEntryBody(FrameSpec{}));
    app.checksumChunk();
    app.end();
    return app.file();
}

inline std::vector<uint8_t> AppListing(const std::vector<ListedPlugin>& plugins, uint16_t slotCount,
                                       bool newFormat = false, int frames = 1) {
    return AppListing({ExtensionListBody(plugins, slotCount, newFormat)}, newFormat, frames);
}

// The probe listed in slot 0 of the application (kind 32), a definition of it whose stored data
// holds the switch word, and one object of it in each frame.
inline void AddProbeObject(AppSpec& spec, uint16_t definition, uint16_t frameItem, uint32_t switches = 0,
                           uint32_t objectFlags = 0) {
    spec.extensionLists = {ExtensionListBody({{0, "probe"}}, 1)};
    PropertiesSpec p;
    p.objectFlags = objectFlags;
    p.editData =
        Bytes().u32(probe::kEditDataSize).u32(0).u32(probe::kEditDataVersion).u32(0).u32(0).u32(switches);
    spec.definitions.push_back(
        DefinitionSpec{.number = definition, .kind = 32, .name = "Probe", .properties = PropertiesBody(p)});
    if (spec.frames.empty()) spec.frames.emplace_back();
    for (FrameSpec& frame : spec.frames) frame.items.push_back({frameItem, definition, 0, 0, 0, 0});
}

inline std::string BuiltPlugin(const char* fileName) {
    return std::string(ZR_BIN_DIR) + "/" + fileName;
}

// Whether this process has the plug-in of the build loaded right now.
inline bool PluginLoaded(const char* fileName) {
    void* handle = dlopen(BuiltPlugin(fileName).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

// The probe's journal and switches for one test, in its scratch folder.
class ProbeJournal {
public:
    explicit ProbeJournal(const std::string& nativePath, const std::string& switches = "")
        : path_(nativePath) {
        setenv(probe::kJournalVariable, path_.c_str(), 1);
        setSwitches(switches);
    }
    ~ProbeJournal() {
        unsetenv(probe::kJournalVariable);
        unsetenv(probe::kSwitchesVariable);
    }
    void setSwitches(const std::string& switches) { setenv(probe::kSwitchesVariable, switches.c_str(), 1); }
    std::vector<std::string> lines() const { return probe::ReadJournal(path_); }
    // The lines that start with one of the entry points' names, in order.
    std::vector<std::string> calls(const std::vector<std::string>& names) const {
        std::vector<std::string> kept;
        for (const std::string& line : lines())
            for (const std::string& name : names)
                if (line.rfind(name, 0) == 0 && (line.size() == name.size() || line[name.size()] == ' ')) {
                    kept.push_back(line);
                    break;
                }
        return kept;
    }

private:
    std::string path_;
};

// A plug-in file as the authoring tool stores it in a player's program file: one chunk whose
// body is the name (NUL-terminated) and the file's bytes.
struct StoredPlugin {
    std::string name;
    std::vector<uint8_t> bytes;
    bool compress = false;
    bool emptyChunk = false; // a chunk of size 0 in its place
};

inline Bytes StoredPluginChunks(const std::vector<StoredPlugin>& files) {
    Bytes chunks;
    for (const StoredPlugin& f : files) {
        if (f.emptyChunk) {
            chunks.u16(0x2240).u16(0).u32(0);
            continue;
        }
        Bytes body;
        body.cstr(f.name).raw(f.bytes);
        ChunkOptions options;
        options.compress = f.compress;
        chunks.raw(EncodeChunk(0x2240, body.view(), options));
    }
    return chunks;
}

// The program with the files appended and its store descriptor (found by "wwDE" and its version)
// pointing at them; unchanged when the program has no descriptor.
inline std::vector<uint8_t> ProgramWithPlugins(std::vector<uint8_t> program,
                                               const std::vector<StoredPlugin>& files) {
    const uint8_t marker[] = {'w', 'w', 'D', 'E', 0x02, 0x01};
    auto found = std::search(program.begin(), program.end(), std::begin(marker), std::end(marker));
    if (found == program.end()) return program;
    const size_t at = size_t(found - program.begin());
    const uint32_t offset = uint32_t(program.size());
    Bytes patch;
    patch.u32(offset).u16(uint16_t(files.size()));
    std::copy(patch.view().begin(), patch.view().end(), program.begin() + ptrdiff_t(at + 6));
    Bytes chunks = StoredPluginChunks(files);
    program.insert(program.end(), chunks.view().begin(), chunks.view().end());
    return program;
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& nativePath) {
    std::ifstream in(nativePath, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace zrtest
