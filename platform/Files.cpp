/*
 * Turns player paths into native ones and back, and does the file work on the native form.
 * PlNativePath looks first among the remembered paths, else converts the text and drops the drive,
 * and ends in ResolveCase either way. PlPlayerPath goes the other way and records paths whose
 * names would not survive the trip, so the two share one list behind one mutex. Temporary files
 * and folders come from a common name search, and PlWriteWholeFile builds on it to replace a file
 * by renaming.
 */
#include "platform/Files.h"

#include "platform/Text.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>

namespace {

// lstat does not follow links, so a link whose target is gone still counts as existing.
bool Exists(const std::string& native) {
    struct stat st;
    return lstat(native.c_str(), &st) == 0;
}

// Resolves each missing component of a native path by a case-insensitive search of its
// folder. Components that cannot be found are kept as written, so a path to a file about to
// be made still comes out right.
std::string ResolveCase(const std::string& native) {
    // A path that exists as spelled is taken as it is, so an exact match wins over one that
    // differs in case.
    if (native.empty() || Exists(native)) return native;
    std::string out = native[0] == '/' ? "/" : "";
    size_t pos = native[0] == '/' ? 1 : 0;
    // Cleared at the first component without a match: nothing below a missing folder can be found,
    // so the rest is copied without opening folders.
    bool searching = true;
    while (pos <= native.size()) {
        size_t next = native.find('/', pos);
        if (next == std::string::npos) next = native.size();
        std::string part = native.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty()) continue;
        std::string candidate = out + part;
        if (searching && !Exists(candidate)) {
            std::string folder = out.empty() ? "." : out;
            bool found = false;
            // Closed however the search ends, a shortage included.
            if (std::unique_ptr<DIR, int (*)(DIR*)> d{opendir(folder.c_str()), closedir}; d) {
                while (dirent* e = readdir(d.get())) {
                    if (PlEqualsNoCase(e->d_name, part)) {
                        candidate = out + e->d_name;
                        found = true;
                        break;
                    }
                }
            }
            if (!found) searching = false;
        }
        out = candidate;
        if (next < native.size()) out += '/';
    }
    return out;
}

// The low 16 bits in hex without padding: folder "C:\t", prefix "ab" and number 31 give
// "C:\t\ab1F.tmp". An empty folder gives a bare name, which is relative to the current folder.
std::string MakeTempName(std::string_view folder, std::string_view prefix, unsigned number) {
    std::string name(folder);
    if (!name.empty() && name.back() != '\\') name += '\\';
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", number & 0xFFFF);
    name += prefix;
    name += digits;
    name += ".tmp";
    return name;
}

// Tries numbered names from a random start, as a temporary-name search does, until `make`
// succeeds or every number has been tried.
template <class Make> std::string FindFreeTempName(std::string_view folder, std::string_view prefix, Make make) {
    std::random_device rd;
    unsigned start = rd() & 0xFFFF;
    for (unsigned i = 0; i < 0x10000; ++i) {
        unsigned number = ((start + i) & 0xFFFF) | 1; // never 0, as a system temporary name
        std::string name = MakeTempName(folder, prefix, number);
        int rc = make(PlNativePath(name));
        if (rc == 0) return name;
        // EEXIST means the name is taken and the next is worth trying; another error, such as a
        // missing folder, would meet the next names too.
        if (rc != EEXIST) return {};
    }
    return {};
}

// Native paths whose names Windows-1252 cannot hold (Greek or CJK letters, bytes that are not
// UTF-8): PlPlayerPath remembers each one, and its folder, under the player form it gave, so that
// the player form names the same file again. Two such paths with one player form: the later wins.
struct RememberedPath {
    // player has no trailing '\', which the boundary test in RememberedNative relies on.
    std::string player, native; // native is absolute
};
std::mutex g_rememberedMutex;
std::vector<RememberedPath> g_remembered;

std::string NativeText(std::string_view playerText) {
    std::string text = PlCp1252ToUtf8(playerText);
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

void Remember(std::string player, std::string native) {
    std::lock_guard lock(g_rememberedMutex);
    for (RememberedPath& r : g_remembered)
        if (r.player == player) {
            r.native = std::move(native);
            return;
        }
    g_remembered.push_back({std::move(player), std::move(native)});
}

bool Lossy(std::string_view nativePath) {
    return PlCp1252ToUtf8(PlUtf8ToCp1252(nativePath)) != nativePath;
}

void RememberIfLossy(std::string_view nativePath, const std::string& player) {
    if (nativePath.empty() || !Lossy(nativePath)) return;
    std::string native(nativePath);
    // Made absolute so that the record still names the same file after PlSetCurrentFolder.
    if (native[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return;
        native = std::string(cwd) + "/" + native;
    }
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    std::string playerKey = player;
    while (playerKey.size() > 1 && playerKey.back() == '\\') playerKey.pop_back();
    Remember(playerKey, native);
    // The nearest folder is recorded too if it is lossy itself, so that other files in it can be
    // reached. For "/home/Ω/a" both that path and "/home/Ω" are stored; for "/home/Ω.txt" the
    // folder "/home" converts without loss and is left out.
    const size_t playerCut = playerKey.rfind('\\'), nativeCut = native.rfind('/');
    if (playerCut != std::string::npos && playerCut > 0 && nativeCut != std::string::npos && nativeCut > 0 &&
        Lossy(native.substr(0, nativeCut)))
        Remember(playerKey.substr(0, playerCut), native.substr(0, nativeCut));
}

// The remembered native path for a player path: the longest remembered one that is the path or
// one of its folders.
bool RememberedNative(std::string_view playerPath, std::string* out) {
    std::lock_guard lock(g_rememberedMutex);
    const RememberedPath* best = nullptr;
    for (const RememberedPath& r : g_remembered) {
        if (playerPath.size() < r.player.size() || playerPath.compare(0, r.player.size(), r.player) != 0) continue;
        // The match has to end at a separator: a record for "\a\b" covers "\a\b\c" but not
        // "\a\bc".
        if (playerPath.size() > r.player.size() && playerPath[r.player.size()] != '\\') continue;
        if (!best || r.player.size() > best->player.size()) best = &r;
    }
    if (!best) return false;
    *out = best->native + NativeText(playerPath.substr(best->player.size()));
    return true;
}

} // namespace

std::string PlNativePath(std::string_view playerPath) {
    std::string text;
    // Looked up before the drive letter is cut, because records are keyed by the whole player
    // text. The part after a record is as the player wrote it, so its case still needs resolving.
    if (RememberedNative(playerPath, &text)) return ResolveCase(text);
    text = NativeText(playerPath);
    if (text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')))
        text.erase(0, 2); // no drives here: "C:/x" is "/x", "C:x" is "x"
    return ResolveCase(text);
}

std::string PlPlayerPath(std::string_view nativePath) {
    std::string text = PlUtf8ToCp1252(nativePath);
    for (char& c : text)
        if (c == '/') c = '\\';
    RememberIfLossy(nativePath, text);
    return text;
}

std::string PlTempDirectory() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = (dir && *dir) ? dir : "/tmp";
    if (path.back() != '/') path += '/';
    return PlPlayerPath(path);
}

std::string PlMakeTempFile(std::string_view folder, std::string_view prefix) {
    return FindFreeTempName(folder, prefix, [](const std::string& native) {
        int fd = open(native.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) return errno;
        close(fd);
        return 0;
    });
}

std::string PlMakeTempFolder(std::string_view folder, std::string_view prefix) {
    return FindFreeTempName(folder, prefix, [](const std::string& native) {
        return mkdir(native.c_str(), 0700) == 0 ? 0 : errno;
    });
}

bool PlWriteWholeFile(std::string_view path, const void* data, size_t size) {
    const std::string target = PlNativePath(path);
    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0;
    if (path.empty() || (exists && !S_ISREG(st.st_mode)) || (!data && size)) return false;
    // The new file goes into the target's own folder because rename cannot cross file systems. For
    // "C:\a\b.txt" the folder passed is "C:\a\"; a bare name passes an empty one.
    const size_t cut = path.find_last_of("\\/");
    const std::string temp =
        PlMakeTempFile(cut == std::string_view::npos ? "" : path.substr(0, cut + 1), "~zr");
    if (temp.empty()) return false;
    const std::string native = PlNativePath(temp);
    const int fd = open(native.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    bool ok = fd >= 0;
    // PlMakeTempFile makes files with mode 0600, so the old file's permission bits are carried
    // over.
    if (ok && exists) fchmod(fd, st.st_mode & 07777);
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = write(fd, static_cast<const char*>(data) + done, size - done);
        // A write may stop short or be interrupted by a signal: it goes on from done, and a result
        // of 0 counts as failure so that the loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    // Flushed before the rename, so that the name does not come to point at content that has not
    // reached the disk.
    ok = ok && fsync(fd) == 0;
    // close can report a late write error, so it counts too; it stands before ok in the expression
    // so that the descriptor is closed after a failure as well.
    if (fd >= 0) ok = close(fd) == 0 && ok;
    ok = ok && std::rename(native.c_str(), target.c_str()) == 0;
    if (!ok) unlink(native.c_str());
    return ok;
}

bool PlDeleteFile(std::string_view path) { return unlink(PlNativePath(path).c_str()) == 0; }
bool PlReplaceFile(std::string_view from, std::string_view to) {
    return rename(PlNativePath(from).c_str(), PlNativePath(to).c_str()) == 0;
}
bool PlCreateFolder(std::string_view path) { return mkdir(PlNativePath(path).c_str(), 0700) == 0; }
bool PlRemoveFolder(std::string_view path) { return rmdir(PlNativePath(path).c_str()) == 0; }

// Follows links, unlike PlListFolder: a link to a regular file counts.
bool PlIsRegularFile(std::string_view path) {
    struct stat st;
    return stat(PlNativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PlIsFolder(std::string_view path) {
    struct stat st;
    return stat(PlNativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<PlFolderEntry> PlListFolder(std::string_view folder, std::string_view pattern) {
    std::vector<PlFolderEntry> entries;
    std::string native = PlNativePath(folder.empty() ? std::string_view(".") : folder);
    DIR* d = opendir(native.c_str());
    if (!d) return entries;
    int dirFd = dirfd(d);
    while (dirent* e = readdir(d)) {
        std::string name = PlUtf8ToCp1252(e->d_name);
        if (!PlMatchPattern(pattern, name)) continue;
        PlFolderEntry entry;
        entry.name = name;
        struct statx sx;
        // An entry that cannot be examined is still listed, with the default flags and time 0.
        if (statx(dirFd, e->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
            entry.isLink = S_ISLNK(sx.stx_mode);
            entry.isFolder = S_ISDIR(sx.stx_mode);
            entry.ownedByUser = sx.stx_uid == geteuid();
            entry.creationTime = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
        }
        entries.push_back(std::move(entry));
    }
    closedir(d);
    return entries;
}

std::string PlCurrentFolder() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return {};
    return PlPlayerPath(buffer);
}

bool PlSetCurrentFolder(std::string_view path) { return chdir(PlNativePath(path).c_str()) == 0; }

std::string PlProgramPath() {
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the length it returns bounds the text.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return PlPlayerPath(std::string_view(buffer, size_t(n)));
}

PlDate PlLocalDate(int64_t secondsSince1970) {
    time_t t = time_t(secondsSince1970);
    struct tm local;
    if (!localtime_r(&t, &local)) return {};
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int64_t PlNowSeconds() { return int64_t(time(nullptr)); }
