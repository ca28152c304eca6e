#pragma once
// The input of a fuzz target as a file on disk, for the readers that open files by name: one
// file per target, made once and rewritten for each input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace zrfuzz {

// The native path of the file now holding the input; empty when it could not be written.
inline std::string InputAsFile(const char* prefix, const uint8_t* data, size_t size) {
    static const std::string path = [prefix] {
        std::string name = std::string("/tmp/") + prefix + "-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd >= 0) close(fd);
        return name;
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return {};
    return path;
}

} // namespace zrfuzz
