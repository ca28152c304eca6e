#include "player/events/EventStandIns.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

int32_t EventRandom(FrameRunState* frameRunState, int32_t n) {
    frameRunState->randomSeed = uint16_t(frameRunState->randomSeed * 31415u + 1u);
    if (n < 1) return 0;
    return int32_t((uint64_t(uint32_t(n)) * frameRunState->randomSeed) >> 16);
}

bool ReadEventPosition(FrameRunState*, const EventParameter*, int32_t* x, int32_t* y) {
    *x = 0;
    *y = 0;
    return false;
}

int32_t EventDirectionFromMask(FrameRunState* frameRunState, uint32_t mask) {
    int count = __builtin_popcount(mask);
    if (count == 0) return 0;
    int pick = EventRandom(frameRunState, count);
    for (int direction = 0; direction < 32; ++direction)
        if (mask >> direction & 1 && pick-- == 0) return direction;
    return 0;
}

// ---- Global values and strings ----

EventGlobalCache g_eventGlobalCache = {};

namespace {

// Programs index globals from expressions; beyond this the table does not grow.
constexpr int32_t kMaxGlobals = 0xFFFF;

struct GlobalStore {
    std::vector<ValueRecord> values; // string values own a malloc'd copy
    std::vector<char*> strings;      // owned copies, null = empty
    ~GlobalStore() {
        for (auto& value : values)
            if (value.type == ValueType::kString) std::free(const_cast<char*>(value.string));
        for (char* text : strings) std::free(text);
    }
};

std::unordered_map<const AppRecord*, std::unique_ptr<GlobalStore>>& Stores() {
    static std::unordered_map<const AppRecord*, std::unique_ptr<GlobalStore>> stores;
    return stores;
}

const AppRecord* g_lastApp = nullptr;
GlobalStore* g_lastStore = nullptr;

void Remember(const AppRecord* app, GlobalStore* store) {
    g_lastApp = app;
    g_lastStore = store;
    if (store)
        g_eventGlobalCache = {app, store->values.data(), uint32_t(store->values.size())};
    else
        g_eventGlobalCache = {};
}

inline GlobalStore& StoreOf(const AppRecord* app) {
    if (g_lastStore && app == g_lastApp) return *g_lastStore;
    auto& slot = Stores()[app];
    if (!slot) slot = std::make_unique<GlobalStore>();
    Remember(app, slot.get());
    return *slot;
}

void Grow(const AppRecord* app, GlobalStore& store, int32_t index) {
    store.values.resize(size_t(index) + 1, ValueRecord{});
    Remember(app, &store);
}

char* CopyText(const char* text) {
    size_t length = text ? std::strlen(text) : 0;
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) return nullptr;
    if (length) std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

} // namespace

ValueRecord EventGlobalValue(FrameRunState* frameRunState, int32_t index) {
    ValueRecord zero{};
    if (index < 0 || index >= kMaxGlobals) return zero;
    GlobalStore& store = StoreOf(frameRunState->app);
    if (size_t(index) >= store.values.size()) Grow(frameRunState->app, store, index);
    return store.values[size_t(index)];
}

void SetEventGlobalValue(FrameRunState* frameRunState, int32_t index, const ValueRecord& value) {
    if (index < 0 || index >= kMaxGlobals) return;
    GlobalStore& store = StoreOf(frameRunState->app);
    if (size_t(index) >= store.values.size()) Grow(frameRunState->app, store, index);
    ValueRecord& slot = store.values[size_t(index)];
    ValueRecord stored;
    stored.type = value.type;
    std::memcpy(&stored.number, &value.number, 8);
    if (value.type == ValueType::kString) {
        char* copy = CopyText(value.string);
        if (!copy) return;
        stored.string = copy;
    } else if (value.type != ValueType::kInteger && value.type != ValueType::kDouble) {
        return;
    }
    if (slot.type == ValueType::kString) std::free(const_cast<char*>(slot.string));
    slot = stored;
}

const char* EventGlobalString(FrameRunState* frameRunState, int32_t index) {
    GlobalStore& store = StoreOf(frameRunState->app);
    if (index < 0 || size_t(index) >= store.strings.size() || !store.strings[size_t(index)]) return "";
    return store.strings[size_t(index)];
}

void SetEventGlobalString(FrameRunState* frameRunState, int32_t index, const char* text) {
    if (index < 0 || index >= kMaxGlobals) return;
    GlobalStore& store = StoreOf(frameRunState->app);
    if (size_t(index) >= store.strings.size()) store.strings.resize(size_t(index) + 1, nullptr);
    char* copy = CopyText(text ? text : "");
    if (!copy) return;
    std::free(store.strings[size_t(index)]);
    store.strings[size_t(index)] = copy;
}

void ResetEventGlobals(const AppRecord* app) {
    Stores().erase(app);
    Remember(nullptr, nullptr);
}

size_t EventGlobalValueCount(const AppRecord* app) {
    return StoreOf(app).values.size();
}

int32_t FirstFrameItemOf(FrameRunState*, uint16_t) {
    return -1;
}

// ---- Host facilities ----

namespace {

std::string& OwnClipboard() {
    static std::string text;
    return text;
}

} // namespace

EventHost DefaultEventHost() {
    EventHost host;
    host.menuState = [](FrameRunState*, uint32_t) { return -1; };
    host.enableMenuItem = [](FrameRunState*, uint32_t, bool) {};
    host.checkMenuItem = [](FrameRunState*, uint32_t, bool) {};
    host.menuBarShown = [](FrameRunState*) { return false; };
    host.showMenuBar = [](FrameRunState*, bool) {};
    host.postMenuCommand = [](FrameRunState*, uint32_t) {};
    host.clipboardHasText = [] { return !OwnClipboard().empty(); };
    host.clipboardText = [] { return OwnClipboard(); };
    host.setClipboardText = [](const std::string& text) {
        OwnClipboard() = text;
        return true;
    };
    host.startProgram = [](const std::vector<std::string>&) { return int64_t(-1); };
    host.programRunning = [](int64_t) { return false; };
    host.pumpMessagesAndWait = [](FrameRunState*, int) {};
    host.showMainWindow = [](FrameRunState*, bool) {};
    host.pauseFrame = [](FrameRunState* frameRunState) { ++frameRunState->pauseCount; };
    host.resumeFrame = [](FrameRunState* frameRunState) {
        if (frameRunState->pauseCount > 0) --frameRunState->pauseCount;
    };
    host.appPathPart = [](FrameRunState*, int) { return std::string(); };
    host.commandLine = [] { return std::string(); };
    host.embeddedFilePath = [](FrameRunState*, const char*) { return std::string(); };
    host.acquireEmbeddedFile = [](FrameRunState*, const char*) {};
    host.releaseEmbeddedFile = [](FrameRunState*, const char*) {};
    host.spriteCollisionsOff = [](FrameRunState*, ZsSprite*) {};
    return host;
}

EventHost g_eventHost = DefaultEventHost();
