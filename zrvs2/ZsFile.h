#pragma once
// Input files of the services library: disk files and memory files behind one reading
// interface. A file is named by a handle; -1 means that an open failed. Read, write and seek
// answer 0, or an error code whose low 16 bits tell the kind of failure.
//
// Paths are player paths ('\' separators, as data files carry them); they become native paths
// in the platform layer.
#include <cstddef>
#include <cstdint>
#include <string_view>

using ZsInputFile = int;
constexpr ZsInputFile kZsNoFile = -1;

// File error codes. The player shows a shortage as its "Not enough memory!" message, each other
// code as its "File error!" message.
enum : int {
    kZsFileErrorRead = 0x40000001,  // a read failed, or the file ended before the bytes asked for
    kZsFileErrorData = 0x40000002,  // the stored data is inconsistent (bad packed stream, sizes)
    kZsFileErrorMemory = 0x40000003, // memory ran short (unpacking): the same read may succeed later
    kZsFileErrorWrite = 0x40000005, // a write failed
};

// Mode 0 is the only mode: read only. Answers the handle, or -1; *shortOfMemory (when given) tells
// an open that failed only for want of memory, which may succeed later.
ZsInputFile ZsFileOpen(std::string_view path, int mode, bool* shortOfMemory = nullptr);
// Creates (or empties) a file for writing. Answers the handle, or -1.
ZsInputFile ZsFileCreate(std::string_view path);
// Closes a disk or memory file; -1 and unknown handles are ignored.
void ZsFileClose(ZsInputFile file);

// Reads exactly size bytes; fewer bytes before the end of the file is an error, and the
// position is then left where it was.
int ZsFileRead(ZsInputFile file, void* buffer, size_t size);
int ZsFileWrite(ZsInputFile file, const void* buffer, size_t size);
// Reads exactly size bytes at an absolute position, leaving the file's position alone. Safe to
// call from another thread while the file is read as usual, as long as it stays open.
int ZsFileReadAt(ZsInputFile file, void* buffer, size_t size, int64_t position);
// Absolute position. A read-only file cannot be positioned past its end.
int ZsFileSeek(ZsInputFile file, int64_t position);
// Moves forward by count bytes, never past the end of a read-only file.
int ZsFileSkip(ZsInputFile file, int64_t count);
// -1 for a bad handle.
int64_t ZsFileTell(ZsInputFile file);
int64_t ZsFileSize(ZsInputFile file);

// What may still be unpacked from a file's compressed blocks, in bytes: no limit until a budget
// is set. ZsFileChargeUnpack takes bytes from it before they are unpacked, and answers false
// (taking nothing) when the budget is short or the handle is bad.
void ZsFileSetUnpackBudget(ZsInputFile file, uint64_t bytes);
uint64_t ZsFileUnpackBudget(ZsInputFile file);
bool ZsFileChargeUnpack(ZsInputFile file, uint64_t bytes);

// A memory file is a record in the caller's storage over a block the caller keeps alive while
// the file is open; it reads like a disk file through the handle that ZsMemoryFileOpen answers.
struct ZsMemoryFile {
    ZsInputFile handle = kZsNoFile;
};
void ZsMemoryFileInit(ZsMemoryFile* file);
// Answers the handle (also kept in the record), or -1.
ZsInputFile ZsMemoryFileOpen(ZsMemoryFile* file, const void* block, size_t size);
// Same as ZsFileClose of its handle; the record can be opened again afterwards.
void ZsMemoryFileClose(ZsMemoryFile* file);
