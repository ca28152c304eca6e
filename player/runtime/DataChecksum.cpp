#include "player/runtime/DataChecksum.h"

#include "base/ByteStream.h"
#include "player/runtime/Alloc.h"
#include "player/runtime/ErrorCodes.h"
#include "zrvs2/ZsFormats.h"

#include <algorithm>
#include <bit>
#include <new>

namespace {
constexpr unsigned kRotation = zs_format::kChecksumRotation;
// The whole words are counted before the loops: the loads need no bounds test of their own.
using byte_order::LoadU32;

// Blocks small enough that the ring stays in the cache shared by the two workers, large enough
// that a read costs little more than its copy.
constexpr size_t kBlock = 256 * 1024;
constexpr size_t kSlots = 8;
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
    m_read = m_summed = 0;
    m_readerDone = m_summerDone = m_stopping = false;
    m_readError = 0;
    m_blocks.clear();
    m_buffers.reset(new (std::nothrow) uint8_t[kSlots * kBlock]);
    if (!m_buffers) return;
    try {
        // Reserved whole, so that the workers never allocate.
        m_blocks.reserve(size_t((m_fileSize - m_start) / int64_t(kBlock)) + 1);
        m_reader = std::thread(&RangeChecksum::ReadAhead, this);
        m_summer = std::thread(&RangeChecksum::SumBlocks, this);
    } catch (...) {
        // No thread could be had: Finish sums the range itself.
        StopWorkers();
        m_buffers.reset();
    }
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
    return m_buffers.get() + (block % kSlots) * kBlock;
}

void RangeChecksum::ReadAhead() {
    std::unique_lock lock(m_mutex);
    int64_t position = m_start;
    for (size_t k = 0;; ++k) {
        m_changed.wait(lock, [&] { return m_stopping || k - m_summed < kSlots; });
        const int64_t limit = m_end >= 0 ? m_end : m_fileSize;
        if (m_stopping || position >= limit) break;
        const size_t n = size_t(std::min<int64_t>(int64_t(kBlock), limit - position));
        lock.unlock();
        const int rc = ZsFileReadAt(m_file, Slot(k), n, position);
        lock.lock();
        if (rc) {
            m_readError = rc;
            break;
        }
        m_blocks.push_back({position, n, 0});
        ++m_read;
        position += int64_t(n);
        m_changed.notify_all();
    }
    m_readerDone = true;
    m_changed.notify_all();
}

void RangeChecksum::SumBlocks() {
    std::unique_lock lock(m_mutex);
    for (size_t k = 0;; ++k) {
        m_changed.wait(lock, [&] { return m_stopping || m_read > k || m_readerDone; });
        if (m_stopping || m_read <= k) break;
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
        m_changed.notify_all();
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
    m_buffers.reset();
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
    m_buffers.reset();
    m_file = kZsNoFile;
}
