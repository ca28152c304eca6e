#include "tests/support/Scratch.h"

#include "platform/Files.h"

#include <cstdlib>
#include <filesystem>

namespace zrtest {

ScratchFolder::ScratchFolder() {
    std::string base = std::filesystem::temp_directory_path().string() + "/zrtestXXXXXX";
    if (char* made = mkdtemp(base.data())) native_ = made;
}

ScratchFolder::~ScratchFolder() {
    if (native_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(native_, ignored); // links are removed, never followed
}

std::string ScratchFolder::player() const {
    return PlPlayerPath(native_);
}

} // namespace zrtest
