#pragma once
// A memory file that writes into the caller's vector, which it grows: a write at the position
// replaces what is there and goes on past the end; the vector's size is the file's. The bytes
// written can be read back through the handle, which closes with ZsMemoryFileClose. The vector
// must outlive the open file.
#include "zrvs2/ZsFile.h"

#include <cstdint>
#include <vector>

ZsInputFile ZsMemoryFileCreate(ZsMemoryFile* file, std::vector<uint8_t>* bytes);
