/*
 * Makes a uniquely named folder on construction and, on destruction, steps out of it if necessary
 * before deleting it.
 */
#include "tests/support/Scratch.h"

#include "platform/Files.h"

#include <cstdlib>
#include <filesystem>

namespace zrtest {

ScratchFolder::ScratchFolder() {
    std::string base = std::filesystem::temp_directory_path().string() + "/zrtestXXXXXX";
    // mkdtemp fills in the X's in place; on failure native_ stays empty and the destructor does
    // nothing.
    if (char* made = mkdtemp(base.data())) native_ = made;
    std::error_code ignored;
    madeIn_ = std::filesystem::current_path(ignored).string();
}

ScratchFolder::~ScratchFolder() {
    if (native_.empty()) return;
    std::error_code ignored;
    const std::string here = std::filesystem::current_path(ignored).string();
    // The added "/" keeps a sibling such as "/tmp/ab" from passing as inside "/tmp/a".
    if (!madeIn_.empty() && (here == native_ || here.rfind(native_ + "/", 0) == 0))
        std::filesystem::current_path(madeIn_, ignored);
    std::filesystem::remove_all(native_, ignored); // links are removed, never followed
}

std::string ScratchFolder::player() const {
    return PlPlayerPath(native_);
}

} // namespace zrtest
