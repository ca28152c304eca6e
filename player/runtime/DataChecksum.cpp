#include "player/runtime/DataChecksum.h"

#include "base/ByteStream.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/ErrorCodes.h"
#include "zrvs2/ZsFormats.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <new>
#include <sys/mman.h>

namespace {
constexpr unsigned kRotation = zs_format::kChecksumRotation;
// The whole words are counted before the loops: the loads need no bounds test of their own.
using byte_order::LoadU32;

// A ring deep enough (8 MB, more than a millisecond of summing) that the summer goes on while a
// busy machine keeps the reader off its processor, and small enough to stay in few large pages
// and mostly in the cache; its blocks large enough that a read costs little more than its copy.
constexpr size_t kBlock = RangeChecksum::kBlock;
constexpr size_t kSlots = 16;
constexpr size_t kLargePage = 2 << 20;
constexpr size_t kRefill = kSlots / 2; // free slots that wake a reader waiting on a full ring
// Several times what reading a block takes.
constexpr auto kTakeOver = std::chrono::microseconds(300);
// The buffer of a range summed without the workers.
constexpr size_t kSerialBlock = 32 * 1024;
} // namespace

uint32_t DataChecksum(uint32_t sum, const void* block, size_t size) {
    const auto* p = static_cast<const uint8_t*>(block);
    size_t words = size / 4;
    // The value is one dependent chain (rotate, add); unrolling only trims the loop overhead.
    for (; words >= 4; words -= 4, p += 16) {
        sum = std::rotl(sum, kRotation) + LoadU32(p);
        sum = std::rotl(sum, kRotation) + LoadU32(p + 4);
        sum = std::rotl(sum, kRotation) + LoadU32(p + 8);
        sum = std::rotl(sum, kRotation) + LoadU32(p + 12);
    }
    for (; words > 0; --words, p += 4) sum = std::rotl(sum, kRotation) + LoadU32(p);
    for (size_t rest = size % 4; rest > 0; --rest, ++p) sum = std::rotl(sum, kRotation) + *p;
    return sum;
}

void RangeChecksum::Start(ZsInputFile file, int64_t start, uint32_t sum) {
    Stop();
    m_file = file;
    m_fileSize = std::max<int64_t>(ZsFileSize(file), 0);
    m_start = std::clamp<int64_t>(start, 0, m_fileSize);
    m_startSum = m_sum = sum;
    m_sumPosition = m_start;
    m_end = -1;
    m_claimedTo = m_start;
    m_summed = 0;
    m_readerDone = m_summerDone = m_stopping = false;
    m_readError = 0;
    m_readerWaiting = m_summerWaiting = false;
    m_blocks.clear();
    if (!m_buffers && !m_buffers.Allocate((kSlots + 1) * kBlock)) return; // and the summer's own slot
    try {
        // Reserved whole, so that the workers never allocate.
        m_blocks.reserve(size_t((m_fileSize - m_start) / int64_t(kBlock)) + 1);
        m_reader = std::thread(&RangeChecksum::ReadAhead, this);
        m_summer = std::thread(&RangeChecksum::SumBlocks, this);
    } catch (...) {
        // No thread could be had: Finish sums the range itself.
        StopWorkers();
        m_buffers.Free();
    }
}

// In large pages where the system gives them: the reader's first pass over a ring of small pages
// takes thousands of faults, each costly under a hypervisor. The mapping is one large page longer,
// so that the ring can start on a large page's edge; the pages are only a hint.
bool RangeChecksum::Ring::Allocate(size_t size) {
    Free();
    const size_t mapped = size + kLargePage;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    m_mapping = static_cast<uint8_t*>(p);
    m_mapped = mapped;
    m_data = m_mapping + (kLargePage - reinterpret_cast<uintptr_t>(p) % kLargePage) % kLargePage;
    madvise(m_data, size, MADV_HUGEPAGE);
    return true;
}

void RangeChecksum::Ring::Free() {
    if (m_mapping) munmap(m_mapping, m_mapped);
    m_mapping = m_data = nullptr;
    m_mapped = 0;
}

void RangeChecksum::SetEnd(int64_t end) {
    std::lock_guard lock(m_mutex);
    m_end = std::clamp<int64_t>(end, m_start, m_fileSize);
    m_changed.notify_all();
}

int64_t RangeChecksum::SummedTo() {
    std::lock_guard lock(m_mutex);
    return m_sumPosition;
}

uint8_t* RangeChecksum::Slot(size_t block) const {
    return m_buffers.data() + (m_blocks[block].own ? kSlots : block % kSlots) * kBlock;
}

// Called with the lock held and a free slot: the next block of the range, taken for reading by
// the calling worker; false once the range is all taken or the workers stop.
bool RangeChecksum::ClaimBlock(size_t* index) {
    const int64_t limit = m_end >= 0 ? m_end : m_fileSize;
    if (m_stopping || m_readError || m_claimedTo >= limit) return false;
    const size_t n = size_t(std::min<int64_t>(int64_t(kBlock), limit - m_claimedTo));
    *index = m_blocks.size();
    m_blocks.push_back({m_claimedTo, n, 0, false, false}); // room reserved at the start
    m_claimedTo += int64_t(n);
    return true;
}

// Reads a claimed block into its slot, the lock released meanwhile: false after a failed read.
bool RangeChecksum::ReadBlock(std::unique_lock<std::mutex>& lock, size_t k) {
    const Block block = m_blocks[k];
    uint8_t* slot = Slot(k);
    lock.unlock();
    const int rc = ZsFileReadAt(m_file, slot, block.size, block.position);
    lock.lock();
    if (rc) {
        m_readError = rc;
        m_changed.notify_all();
        return false;
    }
    m_blocks[k].ready = true;
    return true;
}

void RangeChecksum::ReadAhead() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_stopping && m_blocks.size() - m_summed >= kSlots) {
            m_readerWaiting = true;
            m_changed.wait(lock,
                           [&] { return m_stopping || m_blocks.size() - m_summed <= kSlots - kRefill; });
            m_readerWaiting = false;
        }
        size_t k = 0;
        if (!ClaimBlock(&k) || !ReadBlock(lock, k)) break;
        if (m_summerWaiting) m_changed.notify_all();
    }
    m_readerDone = true;
    m_changed.notify_all();
}

void RangeChecksum::SumBlocks() {
    std::unique_lock lock(m_mutex);
    for (size_t k = 0;; ++k) {
        // The reader not ahead (kept off its processor, or not yet started), or still reading the
        // block a while after a read would have ended: the summer reads the block itself, into
        // its own slot (the reader's may still be written), rather than wait for it.
        if (k == m_blocks.size()) {
            size_t claimed = 0;
            if (!ClaimBlock(&claimed)) break;
            m_blocks[claimed].own = true;
            if (!ReadBlock(lock, claimed)) break;
        } else if (!m_blocks[k].ready) {
            m_summerWaiting = true;
            const bool read = m_changed.wait_for(
                lock, kTakeOver, [&] { return m_stopping || m_readError || m_blocks[k].ready; });
            m_summerWaiting = false;
            if (!read) {
                m_blocks[k].own = true;
                if (!ReadBlock(lock, k)) break;
            }
        }
        if (m_stopping || !m_blocks[k].ready) break;
        Block& block = m_blocks[k];
        block.sumBefore = m_sum;
        // A known end cuts the block; an end told later is found again from sumBefore.
        const size_t n = m_end >= 0
                             ? size_t(std::clamp<int64_t>(m_end - block.position, 0, int64_t(block.size)))
                             : block.size;
        if (n == 0) break;
        uint32_t sum = m_sum;
        lock.unlock();
        sum = DataChecksum(sum, Slot(k), n);
        lock.lock();
        m_sum = sum;
        m_sumPosition = block.position + int64_t(n);
        ++m_summed;
        if (m_readerWaiting && m_blocks.size() - m_summed <= kSlots - kRefill) m_changed.notify_all();
    }
    m_summerDone = true;
    m_changed.notify_all();
}

int RangeChecksum::SumSerially(int64_t from, uint32_t sum, uint32_t* out) const {
    uint8_t* raw = nullptr;
    if (!AllocWithRetry(kSerialBlock, &raw)) return kErrorNoMemory;
    std::unique_ptr<uint8_t, void (*)(void*)> buffer(raw, FreeBlock);
    for (int64_t position = from; position < m_end;) {
        const size_t n = size_t(std::min<int64_t>(int64_t(kSerialBlock), m_end - position));
        if (int rc = ZsFileReadAt(m_file, buffer.get(), n, position)) return rc;
        sum = DataChecksum(sum, buffer.get(), n);
        position += int64_t(n);
    }
    *out = sum;
    return 0;
}

int RangeChecksum::Finish(uint32_t* out) {
    if (m_file == kZsNoFile || m_end < 0) return kZsFileErrorRead;
    if (!m_reader.joinable()) {
        const int rc = SumSerially(m_start, m_startSum, out);
        m_file = kZsNoFile;
        return rc;
    }
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_summerDone; });
    int rc = 0;
    int64_t from = m_sumPosition;
    uint32_t sum = m_sum;
    if (m_sumPosition > m_end) {
        // Summed past an end told late: again from the start of the block that holds it.
        const Block* block = &m_blocks.front();
        for (const Block& b : m_blocks)
            if (b.position <= m_end) block = &b;
        from = block->position, sum = block->sumBefore;
    } else if (m_sumPosition < m_end) {
        rc = m_readError ? m_readError : kZsFileErrorRead;
    }
    lock.unlock();
    StopWorkers();
    if (rc == 0) rc = from == m_end ? (*out = sum, 0) : SumSerially(from, sum, out);
    m_buffers.Free();
    m_file = kZsNoFile;
    return rc;
}

void RangeChecksum::StopWorkers() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    if (m_reader.joinable()) m_reader.join();
    if (m_summer.joinable()) m_summer.join();
}

void RangeChecksum::Stop() {
    StopWorkers();
    m_buffers.Free();
    m_file = kZsNoFile;
}
