#pragma once
// Plug-in files stored in the player's own program file, extracted into the player's private
// temporary folder at start-up (where the extension host then finds them), and deleted at exit.
//
// The store's 16-byte descriptor lies in the player's data: "wwDE", u16 0x0102, u32 offset of the
// first stored file in the program file, u16 count, 4 bytes unused. Each stored file is one chunk
// of the data file's kind; its unpacked body is the file name (NUL-terminated) and the file's
// bytes.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint32_t kPluginStoreDescriptorSize = 16;
inline constexpr uint16_t kPluginStoreVersion = 0x0102;

struct PluginStore {
    uint32_t offset = 0;
    uint16_t count = 0;
};
// False when the bytes are not a descriptor.
bool ParsePluginStore(const uint8_t* bytes, PluginStore* store);
// The descriptor in this program's own data.
PluginStore OwnPluginStore();

// Extracts the stored files of the player's program file (g_player.programPath) into the
// player's temporary folder, made on first need and owned by the player (g_player.pluginFolder).
// Answers 1, or 0 after an error (shown when error messages are on). A stored name keeps only its
// last component; a name that is empty, "." or ".." is skipped, as is a file that cannot be made.
int ExtractEmbeddedFiles();
int ExtractEmbeddedFiles(const PluginStore& store, std::string_view programPath);

// The extracted files, deleted at exit. RememberExtractedFile answers 0 or 8.
int RememberExtractedFile(std::string_view path);
void DeleteExtractedFiles();
size_t ExtractedFileCount();
