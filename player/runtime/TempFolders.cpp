/*
 * Creates the player's temporary folders, clears out stale ones and tells whether another player
 * of this user is running. The start-up cleanup works out which folder to spare and hands it to
 * the general one, which filters by owner, name and age before deleting. The running mark is a
 * file lock whose descriptor stays open between marking and unmarking.
 */
#include "player/runtime/TempFolders.h"

#include "platform/Text.h"
#include "player/runtime/ErrorCodes.h"
#include "player/runtime/Paths.h"
#include "player/runtime/PlayerGlobals.h"

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {
// Files the player writes into its folders, deleted in this order.
constexpr std::string_view kStalePatterns[] = {"Mid*.mid", "*.zrx", "*.mvx", "*.dll", "*.ift", "*.sft"};
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kStaleAfterDays = 3;

bool IsDotEntry(std::string_view name) {
    return name == "." || name == "..";
}
} // namespace

int CreateTempFolder(std::string& out) {
    out.clear();
    std::string folder = PlMakeTempFolder(PlTempDirectory(), kTempFolderPrefix);
    if (folder.empty()) return kErrorTempDriveFull;
    AppendBackslash(folder);
    out = std::move(folder);
    return 0;
}

// 29 February and 1 March both count as day 60 of the year, so a folder's age can come out a day
// short.
int StaleDayCount(const PlDate& date) {
    int days = date.year * 365 + date.day;
    for (int month = 1; month < date.month && month <= 12; ++month) days += kMonthDays[month - 1];
    return days;
}

void CleanStaleTempFolders(std::string_view tempRoot, std::string_view spareName, const PlDate& today) {
    std::string root(tempRoot);
    AppendBackslash(root);
    const int todayCount = StaleDayCount(today);
    for (const PlFolderEntry& entry : PlListFolder(root, "Zrt*.tmp")) {
        // Only real folders of this user: a link or someone else's folder is never entered.
        if (!entry.isFolder || entry.isLink || !entry.ownedByUser || IsDotEntry(entry.name)) continue;
        if (!spareName.empty() && PlEqualsNoCase(entry.name, spareName)) continue;
        // On 2 January, a folder from 30 December counts 3 days old and stays; one from 29
        // December counts 4 and goes.
        if (StaleDayCount(PlLocalDate(entry.creationTime)) >= todayCount - kStaleAfterDays) continue;
        std::string folder = root + entry.name + '\\';
        if (PlListFolder(folder, "*").empty()) continue; // cannot be entered
        for (std::string_view pattern : kStalePatterns)
            for (const PlFolderEntry& file : PlListFolder(folder, pattern))
                if (!file.isFolder && !IsDotEntry(file.name)) PlDeleteFile(folder + file.name);
        // Subfolders and files outside the patterns are left alone, and one of them keeps the
        // folder.
        bool empty = true;
        for (const PlFolderEntry& left : PlListFolder(folder, "*")) empty = empty && IsDotEntry(left.name);
        if (empty) PlRemoveFolder(root + entry.name); // removes only an empty folder
    }
}

void CleanStaleTempFolders() {
    std::string spare = g_player.pluginFolder;
    // "C:\Temp\Zrt1A.tmp\" becomes "Zrt1A.tmp", the form in which listed entries are compared.
    if (spare.size() > 1 && spare.back() == '\\') spare.pop_back();
    size_t slash = spare.rfind('\\');
    if (slash != std::string::npos) spare.erase(0, slash + 1);
    CleanStaleTempFolders(PlTempDirectory(), spare, PlLocalDate(PlNowSeconds()));
}

namespace {
int g_runningLock = -1;
} // namespace

bool MarkPlayerRunning() {
    if (g_runningLock >= 0) return false;
    std::string path = PlNativePath(PlTempDirectory()) + "Zrplayer-" + std::to_string(geteuid()) + ".lock";
    // Close-on-exec keeps a started program from inheriting the descriptor, which would hold the
    // lock after this player ends.
    g_runningLock = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (g_runningLock < 0) return false;
    // Every running player holds the lock shared; only a player alone can take it whole.
    bool alone = flock(g_runningLock, LOCK_EX | LOCK_NB) == 0;
    // Turns an exclusive lock into a shared one, or waits for a shared one if the first try
    // failed.
    flock(g_runningLock, LOCK_SH);
    return alone;
}

void UnmarkPlayerRunning() {
    // Closing drops the lock; the file itself stays for later runs.
    if (g_runningLock < 0) return;
    close(g_runningLock);
    g_runningLock = -1;
}
