#pragma once
// The running checksum of the application data file. It covers both the data checksum and
// the header sum of the application header; its constants are in zrvs2/ZsFormats.h.
#include "zrvs2/ZsFile.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Adds a block to a running value: each whole little-endian 32-bit word in turn (rotate left,
// then add), then each of the 0 to 3 bytes left over the same way.
uint32_t DataChecksum(uint32_t sum, const void* block, size_t size);

// The checksum of a range of an open file (blocks start at whole words from the range's start,
// so the value is that of one pass), summed on two worker threads (one reads blocks
// ahead, one sums them) while the caller goes on reading the file through its handle. The
// range's end may be told later than its start: until then the workers run towards the end of
// the file, keeping the sum at each block's start, so an end they have passed costs at most one
// block read again. The value is the same as DataChecksum over the range in one pass.
// The sum is one dependent chain, so its worker should never wait: the reader keeps a ring of
// blocks filled and sleeps only once it is full, until half of it is free again; the summer
// reads a block itself when the reader is not ahead or is held up inside a read; each worker is
// woken only when the other has something for it.
class RangeChecksum {
public:
    // The size of the blocks read and summed in turn.
    static constexpr size_t kBlock = 512 * 1024;

    RangeChecksum() = default;
    RangeChecksum(const RangeChecksum&) = delete;
    RangeChecksum& operator=(const RangeChecksum&) = delete;
    ~RangeChecksum() { Stop(); }

    // Starts summing from start (inside the file) with the running value sum. Without threads
    // or memory for the blocks, the range is summed by Finish alone.
    void Start(ZsInputFile file, int64_t start, uint32_t sum);
    bool Started() const { return m_file != kZsNoFile; }
    // The range ends at end (from start to the file's size); told once.
    void SetEnd(int64_t end);
    // Where the sum the workers keep has reached (the start until they have summed a block).
    int64_t SummedTo();
    // Waits for the sum of [start, end): 0, or the file code of a failed read.
    int Finish(uint32_t* sum);
    // Ends the workers without a result; the file may be closed afterwards.
    void Stop();

private:
    struct Block {
        int64_t position = 0;
        size_t size = 0;
        uint32_t sumBefore = 0; // the running value at the block's start
        bool ready = false;     // read into its slot
        bool own = false;       // read by the summer, into the slot after the ring
    };
    // The ring of kSlots blocks, mapped whole.
    class Ring {
    public:
        Ring() = default;
        Ring(const Ring&) = delete;
        Ring& operator=(const Ring&) = delete;
        ~Ring() { Free(); }
        bool Allocate(size_t size);
        void Free();
        uint8_t* data() const { return m_data; }
        explicit operator bool() const { return m_data != nullptr; }

    private:
        uint8_t* m_mapping = nullptr;
        size_t m_mapped = 0;
        uint8_t* m_data = nullptr; // inside the mapping
    };

    uint8_t* Slot(size_t block) const;
    bool ClaimBlock(size_t* index);
    bool ReadBlock(std::unique_lock<std::mutex>& lock, size_t index);
    void ReadAhead();
    void SumBlocks();
    void StopWorkers();
    int SumSerially(int64_t from, uint32_t sum, uint32_t* out) const;

    ZsInputFile m_file = kZsNoFile;
    int64_t m_start = 0, m_fileSize = 0;
    uint32_t m_startSum = 0;
    Ring m_buffers;              // kSlots blocks of kBlock bytes, used in turn
    std::vector<Block> m_blocks; // every block taken for reading so far, in order (the ring's
                                 // slots follow the block's index, the summer's own reads aside)
    std::thread m_reader, m_summer;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int64_t m_end = -1;      // unknown until SetEnd
    int64_t m_claimedTo = 0; // the blocks taken for reading cover [start, m_claimedTo)
    size_t m_summed = 0;     // blocks summed (their slots free again)
    bool m_readerDone = false, m_summerDone = false, m_stopping = false;
    bool m_readerWaiting = false, m_summerWaiting = false;
    int m_readError = 0;
    int64_t m_sumPosition = 0; // the workers' sum covers [start, m_sumPosition)
    uint32_t m_sum = 0;
};
