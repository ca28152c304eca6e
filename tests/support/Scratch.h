#pragma once
// A private scratch folder for a test, removed with everything in it at the end. A working
// folder left inside it (a started application moves there) goes back to the one the folder was
// made in, so that the next test does not stand in a folder that is gone.
#include <string>

namespace zrtest {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& native() const { return native_; } // no trailing '/'
    std::string player() const;                           // player path, no trailing '\'
    std::string nativeFile(const std::string& name) const { return native_ + "/" + name; }
    std::string playerFile(const std::string& name) const { return player() + "\\" + name; }

private:
    std::string native_;
    std::string madeIn_; // the working folder when it was made
};

} // namespace zrtest
