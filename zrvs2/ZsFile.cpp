#include "zrvs2/ZsFile.h"
#include "base/Shortage.h"
#include "zrvs2/ZsMemoryWriteFile.h"

#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

class FileObject {
public:
    virtual ~FileObject() = default;
    virtual int Read(void* buffer, size_t size) = 0;
    // Touches neither the position nor any state a Read changes.
    virtual int ReadAt(void* buffer, size_t size, int64_t at) const = 0;
    virtual int Write(const void* buffer, size_t size) = 0;
    virtual int64_t Size() const = 0;
    virtual bool Writable() const = 0;
    int64_t position = 0;
    uint64_t unpackLeft = UINT64_MAX;
};

// A disk file read through a window of its bytes, so that the many small reads of a chunk
// walk (8-byte headers, counts) cost no system call each; large reads go straight through.
class DiskFile final : public FileObject {
public:
    DiskFile(int fd, bool writable, int64_t size) : fd_(fd), writable_(writable), size_(size) {}
    ~DiskFile() override { close(fd_); }

    int Read(void* buffer, size_t size) override {
        if (writable_) return kZsFileErrorRead;
        if (size > uint64_t(size_ - position)) return kZsFileErrorRead;
        auto* out = static_cast<uint8_t*>(buffer);
        int64_t pos = position;
        while (size > 0) {
            if (pos >= windowStart_ && pos < windowStart_ + int64_t(windowLength_)) {
                size_t offset = size_t(pos - windowStart_);
                size_t take = std::min(size, windowLength_ - offset);
                std::memcpy(out, window_.get() + offset, take);
                out += take;
                pos += int64_t(take);
                size -= take;
            } else if (size >= kWindow / 2 || !HasWindow()) {
                // A block as large as the 32 KB reads of a checksum test goes straight through, as
                // every read does while there is no memory for the window.
                if (!ReadFully(out, size, pos)) return kZsFileErrorRead;
                pos += int64_t(size);
                size = 0;
            } else {
                size_t want = size_t(std::min<int64_t>(kWindow, size_ - pos));
                windowLength_ = 0;
                if (!ReadFully(window_.get(), want, pos)) return kZsFileErrorRead;
                windowStart_ = pos;
                windowLength_ = want;
            }
        }
        position = pos;
        return 0;
    }

    int ReadAt(void* buffer, size_t size, int64_t at) const override {
        if (writable_ || at < 0 || at > size_ || size > uint64_t(size_ - at)) return kZsFileErrorRead;
        return ReadFully(static_cast<uint8_t*>(buffer), size, at) ? 0 : kZsFileErrorRead;
    }

    int Write(const void* buffer, size_t size) override {
        if (!writable_) return kZsFileErrorWrite;
        auto* in = static_cast<const uint8_t*>(buffer);
        while (size > 0) {
            ssize_t n = pwrite(fd_, in, std::min<size_t>(size, SSIZE_MAX), position);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return kZsFileErrorWrite;
            in += n;
            size -= size_t(n);
            position += n;
        }
        size_ = std::max(size_, position);
        return 0;
    }

    int64_t Size() const override { return size_; }
    bool Writable() const override { return writable_; }

private:
    static constexpr size_t kWindow = 64 * 1024;

    bool HasWindow() {
        if (!window_) window_.reset(new (std::nothrow) uint8_t[kWindow]);
        return window_ != nullptr;
    }

    bool ReadFully(uint8_t* out, size_t size, int64_t at) const {
        while (size > 0) {
            ssize_t n = pread(fd_, out, std::min<size_t>(size, SSIZE_MAX), at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false; // the file is shorter than when it was opened
            out += n;
            size -= size_t(n);
            at += n;
        }
        return true;
    }

    int fd_;
    bool writable_;
    int64_t size_;
    std::unique_ptr<uint8_t[]> window_;
    int64_t windowStart_ = 0;
    size_t windowLength_ = 0;
};

class MemoryFile final : public FileObject {
public:
    MemoryFile(const void* block, size_t size) : data_(static_cast<const uint8_t*>(block)), size_(size) {}

    int Read(void* buffer, size_t size) override {
        if (size > size_ - uint64_t(position)) return kZsFileErrorRead;
        if (size) std::memcpy(buffer, data_ + position, size);
        position += int64_t(size);
        return 0;
    }
    int ReadAt(void* buffer, size_t size, int64_t at) const override {
        if (at < 0 || uint64_t(at) > size_ || size > size_ - uint64_t(at)) return kZsFileErrorRead;
        if (size) std::memcpy(buffer, data_ + at, size);
        return 0;
    }
    int Write(const void*, size_t) override { return kZsFileErrorWrite; }
    int64_t Size() const override { return int64_t(size_); }
    bool Writable() const override { return false; }

private:
    const uint8_t* data_;
    size_t size_;
};

class GrowingMemoryFile final : public FileObject {
public:
    explicit GrowingMemoryFile(ZsByteVector* bytes) : bytes_(bytes) {}

    int Read(void* buffer, size_t size) override {
        if (ReadAt(buffer, size, position) != 0) return kZsFileErrorRead;
        position += int64_t(size);
        return 0;
    }
    int ReadAt(void* buffer, size_t size, int64_t at) const override {
        if (at < 0 || uint64_t(at) > bytes_->size() || size > bytes_->size() - uint64_t(at))
            return kZsFileErrorRead;
        if (size) std::memcpy(buffer, bytes_->data() + at, size);
        return 0;
    }
    int Write(const void* buffer, size_t size) override {
        if (size > uint64_t(INT64_MAX - position) || size > bytes_->max_size() - uint64_t(position))
            return kZsFileErrorWrite;
        const size_t end = size_t(position) + size, before = bytes_->size();
        if (end > before && !TryGrowing([&] { ZsResizeBytes(*bytes_, end); })) return kZsFileErrorWrite;
        // The vector grows uncleared: a gap between its old end and the position is zeroed here.
        if (size_t(position) > before) std::memset(bytes_->data() + before, 0, size_t(position) - before);
        if (size) std::memcpy(bytes_->data() + position, buffer, size);
        position = int64_t(end);
        return 0;
    }
    int64_t Size() const override { return int64_t(bytes_->size()); }
    bool Writable() const override { return true; }

private:
    ZsByteVector* bytes_;
};

// Handles are small positive numbers that are not reused until the counter wraps, so a stale
// handle of a closed file fails instead of reaching another file. A chunk walk makes hundreds of
// thousands of calls on one handle: each thread keeps the file it found last, good until any
// file is closed.
class HandleTable {
public:
    // The file's handle, or -1 when memory is short (the file is then closed).
    ZsInputFile Add(std::unique_ptr<FileObject> file) {
        std::lock_guard lock(mutex_);
        do {
            next_ = next_ >= INT_MAX - 1 ? 1 : next_ + 1;
        } while (files_.count(next_));
        return TryGrowing([&] { files_.emplace(next_, std::move(file)); }) ? next_ : kZsNoFile;
    }
    FileObject* Find(ZsInputFile handle) {
        // Read before the table: a close after this makes the next call look the handle up again.
        const uint64_t closes = closes_.load(std::memory_order_acquire);
        if (last_.file && last_.handle == handle && last_.closes == closes) return last_.file;
        std::lock_guard lock(mutex_);
        auto it = files_.find(handle);
        if (it == files_.end()) return nullptr;
        last_ = {handle, closes, it->second.get()};
        return last_.file;
    }
    void Remove(ZsInputFile handle) {
        std::unique_ptr<FileObject> closing;
        std::lock_guard lock(mutex_);
        auto it = files_.find(handle);
        if (it == files_.end()) return;
        closing = std::move(it->second);
        files_.erase(it);
        closes_.fetch_add(1, std::memory_order_release);
    }

private:
    struct Last {
        ZsInputFile handle = kZsNoFile;
        uint64_t closes = 0;
        FileObject* file = nullptr;
    };
    static thread_local Last last_;
    std::atomic<uint64_t> closes_{0};
    std::mutex mutex_;
    std::unordered_map<ZsInputFile, std::unique_ptr<FileObject>> files_;
    ZsInputFile next_ = 0;
};

thread_local HandleTable::Last HandleTable::last_;

HandleTable& Handles() {
    // Never destroyed, so that it outlives every static that closes files; made in place, so that
    // the first open asks for no memory of its own.
    alignas(HandleTable) static unsigned char storage[sizeof(HandleTable)];
    static HandleTable* table = new (storage) HandleTable;
    return *table;
}

// *shortOfMemory (when given) is set when memory was short.
ZsInputFile OpenDisk(std::string_view path, int flags, bool* shortOfMemory) {
    if (path.empty()) return kZsNoFile;
    std::string native;
    if (!TryGrowing([&] { native = PlNativePath(path); })) {
        if (shortOfMemory) *shortOfMemory = true;
        return kZsNoFile;
    }
    // Opened without waiting: a FIFO or a device named as a file would otherwise hold the open
    // until a writer or the device answers. Only a regular file is kept, and then read as usual.
    int fd = open(native.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return kZsNoFile;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return kZsNoFile;
    }
    bool writable = (flags & O_ACCMODE) != O_RDONLY;
    std::unique_ptr<FileObject> file(new (std::nothrow) DiskFile(fd, writable, int64_t(st.st_size)));
    if (!file) {
        close(fd);
        if (shortOfMemory) *shortOfMemory = true;
        return kZsNoFile;
    }
    const ZsInputFile handle = Handles().Add(std::move(file));
    if (handle == kZsNoFile && shortOfMemory) *shortOfMemory = true;
    return handle;
}

} // namespace

ZsInputFile ZsFileOpen(std::string_view path, int mode, bool* shortOfMemory) {
    if (shortOfMemory) *shortOfMemory = false;
    if (mode != 0) return kZsNoFile;
    return OpenDisk(path, O_RDONLY, shortOfMemory);
}

ZsInputFile ZsFileCreate(std::string_view path) {
    return OpenDisk(path, O_WRONLY | O_CREAT | O_TRUNC, nullptr);
}

void ZsFileClose(ZsInputFile file) {
    if (file != kZsNoFile) Handles().Remove(file);
}

int ZsFileRead(ZsInputFile file, void* buffer, size_t size) {
    FileObject* f = Handles().Find(file);
    if (!f || (!buffer && size)) return kZsFileErrorRead;
    return f->Read(buffer, size);
}

int ZsFileReadAt(ZsInputFile file, void* buffer, size_t size, int64_t position) {
    FileObject* f = Handles().Find(file);
    if (!f || (!buffer && size)) return kZsFileErrorRead;
    return f->ReadAt(buffer, size, position);
}

int ZsFileWrite(ZsInputFile file, const void* buffer, size_t size) {
    FileObject* f = Handles().Find(file);
    if (!f || (!buffer && size)) return kZsFileErrorWrite;
    return f->Write(buffer, size);
}

int ZsFileSeek(ZsInputFile file, int64_t position) {
    FileObject* f = Handles().Find(file);
    if (!f || position < 0) return kZsFileErrorRead;
    if (!f->Writable() && position > f->Size()) return kZsFileErrorRead;
    f->position = position;
    return 0;
}

int ZsFileSkip(ZsInputFile file, int64_t count) {
    FileObject* f = Handles().Find(file);
    if (!f || count < 0) return kZsFileErrorRead;
    if (!f->Writable() && count > f->Size() - f->position) return kZsFileErrorRead;
    f->position += count;
    return 0;
}

int64_t ZsFileTell(ZsInputFile file) {
    FileObject* f = Handles().Find(file);
    return f ? f->position : -1;
}

int64_t ZsFileSize(ZsInputFile file) {
    FileObject* f = Handles().Find(file);
    return f ? f->Size() : -1;
}

void ZsFileSetUnpackBudget(ZsInputFile file, uint64_t bytes) {
    if (FileObject* f = Handles().Find(file)) f->unpackLeft = bytes;
}

uint64_t ZsFileUnpackBudget(ZsInputFile file) {
    FileObject* f = Handles().Find(file);
    return f ? f->unpackLeft : 0;
}

bool ZsFileChargeUnpack(ZsInputFile file, uint64_t bytes) {
    FileObject* f = Handles().Find(file);
    if (!f || bytes > f->unpackLeft) return false;
    f->unpackLeft -= bytes;
    return true;
}

void ZsMemoryFileInit(ZsMemoryFile* file) {
    if (file) file->handle = kZsNoFile;
}

ZsInputFile ZsMemoryFileOpen(ZsMemoryFile* file, const void* block, size_t size) {
    if (!file || (!block && size)) return kZsNoFile;
    ZsMemoryFileClose(file);
    std::unique_ptr<FileObject> memory(new (std::nothrow) MemoryFile(block, size));
    if (!memory) return kZsNoFile;
    file->handle = Handles().Add(std::move(memory));
    return file->handle;
}

ZsInputFile ZsMemoryFileCreate(ZsMemoryFile* file, ZsByteVector* bytes) {
    if (!file || !bytes) return kZsNoFile;
    ZsMemoryFileClose(file);
    std::unique_ptr<FileObject> memory(new (std::nothrow) GrowingMemoryFile(bytes));
    if (!memory) return kZsNoFile;
    file->handle = Handles().Add(std::move(memory));
    return file->handle;
}

void ZsMemoryFileClose(ZsMemoryFile* file) {
    if (!file) return;
    ZsFileClose(file->handle);
    file->handle = kZsNoFile;
}
