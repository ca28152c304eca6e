// A program that tests start from the player: writes its arguments after the first, one a line,
// to the file its first argument names, whole (through a temporary file and a rename), so that
// a test waiting for the file never reads half of it. "--after-ms N" first waits N ms;
// "--after-file PATH" first waits until PATH exists (the test's word to go on), and ends without
// writing when it has not come within a minute.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

bool Exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--after-ms") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        first = 3;
    } else if (argc > 2 && std::strcmp(argv[1], "--after-file") == 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!Exists(argv[2])) {
            if (std::chrono::steady_clock::now() >= deadline) return 3;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        first = 3;
    }
    if (first >= argc) return 2;
    const std::string out = argv[first];
    const std::string partial = out + ".partial";
    std::FILE* f = std::fopen(partial.c_str(), "wb");
    if (!f) return 1;
    for (int i = first + 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
    if (std::fclose(f) != 0 || std::rename(partial.c_str(), out.c_str()) != 0) return 1;
    return 0;
}
