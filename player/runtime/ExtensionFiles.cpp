/*
 * Unpacks files stored as chunks in the program's own file into a temporary folder and deletes
 * them again on request. A small descriptor in the player's data gives the position of the first
 * chunk and the number of chunks; extraction walks them in order, writing one file per non-empty
 * chunk. Each path goes into a shared list before its file is created, and DeleteExtractedFiles
 * later works from that list alone.
 */
#include "player/runtime/ExtensionFiles.h"

#include "base/ByteStream.h"
#include "extension-interface/ExtensionBasics.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/Chunks.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/Paths.h"
#include "player/runtime/PlayerGlobals.h"
#include "player/runtime/TempFolders.h"
#include "player/runtime/PlayerHooks.h"

#include <cstring>
#include <vector>

// The store's descriptor in the player's data; the packaging step that appends plug-in files
// finds it by its first six bytes and fills in the offset and the count.
extern "C" {
// Volatile makes the code read these bytes at run time instead of assuming the initial values. The
// bytes not listed start as zero, so an unfilled descriptor has a count of 0 and extraction
// succeeds at once.
__attribute__((used)) volatile uint8_t g_zrPluginStore[kPluginStoreDescriptorSize] = {
    'w', 'w', 'D', 'E', uint8_t(kPluginStoreVersion), uint8_t(kPluginStoreVersion >> 8)};
}

namespace {

std::vector<std::string> g_extracted;

// The last component of a stored name; empty when nothing usable is left.
std::string_view StoredFileName(std::string_view name) {
    // Folder and drive parts are dropped, so "a\b:c.dat" gives "c.dat" and the file lands directly
    // in the target folder.
    const size_t slash = name.find_last_of("\\/:");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name == "." || name == "..") return {};
    return name;
}

int ExtractOne(ZsInputFile file, const ChunkHeader& header, const std::string& folder) {
    uint8_t* block = nullptr;
    uint32_t size = 0;
    if (int rc = ReadChunk(file, header, &block, nullptr, &size)) return rc;
    int rc = 0;
    ByteReader in(block, size); // the file's name, then its bytes
    const std::string_view stored = in.text();
    const std::string_view name = in.ok() ? StoredFileName(stored) : std::string_view();
    const std::string path = folder + std::string(name);
    // An unusable name or an overlong path skips this file with rc still 0, so the caller goes on
    // to the next chunk.
    if (!name.empty() && path.size() < kPathBufferSize) {
        // Recorded before creation, so that even a partly written file gets deleted later; if
        // recording fails, nothing is created.
        if (RememberExtractedFile(path) != 0) {
            rc = kErrorNoMemory;
        } else {
            ZsInputFile out = ZsFileCreate(path);
            if (out != kZsNoFile) { // a file that cannot be made is skipped
                rc = ZsFileWrite(out, in.here(), in.remaining());
                ZsFileClose(out);
            }
        }
    }
    FreeAndClear(&block);
    return rc;
}

void ShowExtractionError(int rc) {
    if (rc <= 0 || !g_player.errorMessages) return;
    if (rc == kZsFileErrorRead || rc == kZsFileErrorWrite) rc = kErrorFile;
    Shell().showErrorById(nullptr, rc, kPlBoxIconInformation);
}

} // namespace

// Returns false and leaves the store untouched when the magic or the version differs.
bool ParsePluginStore(const uint8_t* bytes, PluginStore* store) {
    ByteReader in(bytes, kPluginStoreDescriptorSize);
    char magic[4];
    in.bytes(magic, 4);
    if (std::memcmp(magic, "wwDE", 4) != 0 || in.u16() != kPluginStoreVersion) return false;
    store->offset = in.u32();
    store->count = in.u16();
    return true;
}

PluginStore OwnPluginStore() {
    uint8_t bytes[kPluginStoreDescriptorSize];
    for (size_t i = 0; i < kPluginStoreDescriptorSize; ++i) bytes[i] = g_zrPluginStore[i];
    PluginStore store;
    ParsePluginStore(bytes, &store);
    return store;
}

int ExtractEmbeddedFiles() {
    return ExtractEmbeddedFiles(OwnPluginStore(), g_player.programPath);
}

int ExtractEmbeddedFiles(const PluginStore& store, std::string_view programPath) {
    if (store.count == 0) return 1;
    // A folder the player does not own is replaced by a new temporary one; an owned one is reused.
    if (g_player.pluginFolder.empty() || !g_player.pluginFolderOwned) {
        std::string folder;
        if (CreateTempFolder(folder) != 0) return 0;
        g_player.pluginFolder = folder;
        g_player.pluginFolderOwned = true;
    }
    std::string folder = g_player.pluginFolder;
    AppendBackslash(folder);
    ZsInputFile file = ZsFileOpen(programPath, 0);
    if (file == kZsNoFile) {
        ShowExtractionError(kErrorOpenFile);
        return 0;
    }
    const int64_t fileSize = ZsFileSize(file);
    int64_t position = store.offset;
    int rc = 0;
    for (uint32_t i = 0; i < store.count && rc == 0; ++i) {
        // Seeking anew for each chunk means it doesn't matter where the previous read left the
        // file.
        if ((rc = ZsFileSeek(file, position))) break;
        ChunkHeader header;
        if ((rc = ReadChunkHeader(file, &header))) break;
        const int64_t body = position + kChunkHeaderSize;
        // An empty chunk holds no file; the next one follows its header.
        position = body + int64_t(header.size);
        // An empty chunk still counts towards store.count.
        if (header.size == 0) continue;
        // A chunk may end exactly at the end of the file, but one reaching past it stops the loop
        // before its body is read.
        if (position > fileSize) {
            rc = kZsFileErrorRead;
            break;
        }
        rc = ExtractOne(file, header, folder);
    }
    ZsFileClose(file);
    ShowExtractionError(rc);
    // Files written before a failure stay on disk and in the list.
    return rc == 0 ? 1 : 0;
}

int RememberExtractedFile(std::string_view path) {
    const bool kept = TryWithRetry([&] {
        // Grows the list by at least 10 entries when full, rather than at each addition.
        if (g_extracted.size() == g_extracted.capacity()) g_extracted.reserve(g_extracted.capacity() + 10);
        g_extracted.emplace_back(path);
    });
    return kept ? 0 : kErrorNoMemory;
}

void DeleteExtractedFiles() {
    for (const std::string& path : g_extracted) PlDeleteFile(path);
    // Swapping with an empty vector also releases the list's memory, and a second call finds
    // nothing to delete.
    std::vector<std::string>().swap(g_extracted);
}

size_t ExtractedFileCount() {
    return g_extracted.size();
}
