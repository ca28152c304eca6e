// PNG files of presented pixels, written whole: into a temporary file beside the target, then
// renamed over it.
#include "platform/Internal.h"

#include <cstdio>
#include <unistd.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace pl {

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return false;
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        uint32_t p = pixels[i]; // 0xAARRGGBB; the alpha byte is never shown
        // 0xFF102030 becomes the bytes 0x10, 0x20, 0x30.
        rgb[i * 3] = uint8_t(p >> 16);
        rgb[i * 3 + 1] = uint8_t(p >> 8);
        rgb[i * 3 + 2] = uint8_t(p);
    }
    std::vector<uint8_t> png;
    // The encoder hands its output over through this callback, possibly in pieces, so each call
    // appends.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        const auto* bytes = static_cast<const uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3)) return false;
    // The process id keeps two processes writing the same target from sharing a temporary file.
    std::string temp = path + ".part" + std::to_string(getpid());
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose stands first so that the file is closed even after a short write; its own failure
    // counts too, as buffered data may be written only then.
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    // On failure the target keeps its earlier content and only the temporary file goes.
    if (!ok) std::remove(temp.c_str());
    return ok;
}

} // namespace pl
