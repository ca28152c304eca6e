// Sound plays running short of memory, under the allocator of Refusal.h: a play refused a block it
// asks for lets no exception out of the library (the player calls it unguarded) and answers as a
// failed play does, nothing playing; and the shortage is not kept, so that with memory again the
// same sound plays.
#include "tests/player/shortage/Refusal.h"
#include "tests/sound/SoundFixtures.h"
#include "tests/support/Scratch.h"
#include "zrvs2/ZsDecompress.h"
#include "zrvs2/ZsFile.h"
#include "zrvs2/ZsInstance.h"
#include "zrvs2/ZsSound.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zrtest;

namespace {

class SoundShortage : public testing::Test {
protected:
    void SetUp() override {
        manager = ZsSoundFilterManager();
        player = ZsSoundPlayerCreate(manager, nullptr);
        ASSERT_NE(player, nullptr);
        ASSERT_EQ(ZsSoundPlayerInit(player, 0), 0);
    }
    void TearDown() override {
        ZsSoundPlayerDestroy(player);
        ZsSoundFilterManagerDestroy(manager);
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::string path = scratch.nativeFile(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    ScratchFolder scratch;
    ZsSoundFilterSet* manager = nullptr;
    ZsSoundPlayer* player = nullptr;
};

// Each way a sound is played, refused every block from the first on, then from the second on, and
// so on until the play runs whole; each time into a new bank, whose items are made with the play.
TEST_F(SoundShortage, APlayShortOfAnyBlockPlaysNothingAndTheNextPlays) {
    const std::vector<uint8_t> wav = SineWav(22050, 440, 50);
    const std::string wavFile = write("a sample file.wav", wav);
    const std::string midiFile = write("a music file.mid", MidiNotes({60, 64}));
    // Streamed samples: the item's name, then its data, as it is and packed, in a file the bank
    // keeps open.
    const std::string name = "streamed";
    std::vector<uint8_t> item(name.begin(), name.end());
    item.insert(item.end(), wav.begin(), wav.end());
    std::vector<uint8_t> packed(ZsCompressBound(item.size()));
    packed.resize(ZsCompress(packed.data(), packed.size(), item.data(), item.size()));
    ASSERT_FALSE(packed.empty());
    std::vector<uint8_t> bankFile = item;
    const auto packedAt = uint32_t(bankFile.size());
    PutLe(bankFile, uint32_t(packed.size()), 4);
    bankFile.insert(bankFile.end(), packed.begin(), packed.end());
    const ZsInputFile open = ZsFileOpen(write("bank", bankFile), 0);
    ASSERT_NE(open, kZsNoFile);
    auto streamed = [&](uint32_t position, uint32_t compressed) {
        ZsSoundReference reference;
        reference.file = open;
        reference.position = position;
        reference.size = uint32_t(item.size());
        reference.nameLength = uint32_t(name.size());
        reference.compressed = compressed;
        return reference;
    };
    const ZsSoundReference plain = streamed(0, 0), compressed = streamed(packedAt, 1);

    struct Case {
        const char* what;
        int type;
        // A bank item (kind and data), or a file played by name.
        uint32_t kind;
        const void* data;
        size_t size;
        const char* file;
        bool simpleForm = false;
    };
    const Case cases[] = {
        {"a sample in memory", kZsSoundTypeSample, kZsSoundInMemory, wav.data(), wav.size(), nullptr},
        {"a sample in memory, the simple form", kZsSoundTypeSample, kZsSoundInMemory, wav.data(), wav.size(),
         nullptr, true},
        {"a streamed sample", kZsSoundTypeSample, kZsSoundStreamed, &plain, sizeof plain, nullptr},
        {"a packed streamed sample", kZsSoundTypeSample, kZsSoundStreamed, &compressed, sizeof compressed,
         nullptr},
        {"a music of the bank", kZsSoundTypeMusic, kZsSoundMusicFile, midiFile.c_str(), midiFile.size() + 1,
         nullptr},
        {"a sample file", kZsSoundTypeSample, 0, nullptr, 0, wavFile.c_str()},
        {"a music file", kZsSoundTypeMusic, 0, nullptr, 0, midiFile.c_str()},
    };
    // Adds a bank item first (its number into *sound; 0 when that was refused); -1 when nothing plays.
    auto play = [&](const Case& c, ZsInstance* bank, int* sound) {
        ZsSoundPlayer* by = c.type == kZsSoundTypeMusic ? nullptr : player;
        if (c.file) return ZsSoundPlay(by, bank, ZsSoundRef{0, c.file}, nullptr, 0, 0, 0);
        if (!*sound) *sound = ZsSoundAdd(bank, c.kind, "item", c.data, c.size);
        if (!*sound) return -1;
        if (c.simpleForm) return ZsSoundPlay(bank, *sound, 0);
        return ZsSoundPlay(by, bank, ZsSoundRef{*sound, nullptr}, nullptr, 0, 0, 0);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 1;; ++n) {
            ASSERT_LT(n, 1000) << "the play never ran whole";
            ZsInstance* bank = ZsInstanceCreate(nullptr, 0);
            int sound = 0, played = -1, asked = 0;
            {
                Refuse refuse = Refuse::From(n);
                played = play(c, bank, &sound);
                asked = refuse.asked();
            }
            const ZsSoundRef ref = c.file ? ZsSoundRef{0, c.file} : ZsSoundRef{sound, nullptr};
            EXPECT_EQ(played != -1, ZsSoundIsPlaying(bank, c.type, ref) != 0) << "refused from block " << n;
            const bool whole = asked < n;
            if (whole) {
                EXPECT_NE(played, -1) << "with every block it asked for";
            } else {
                EXPECT_NE(play(c, bank, &sound), -1) << "with memory again, after a refusal from block " << n;
            }
            ZsSoundStop(bank, kZsSoundTypeSample, 0);
            ZsSoundStop(bank, kZsSoundTypeMusic, 0);
            ZsInstanceFree(bank);
            if (whole) break;
        }
    }
    ZsFileClose(open);
}

} // namespace
