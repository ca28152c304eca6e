#pragma once
// A test with a library instance and its sound player on the virtual device, capturing from the
// start; Run renders ahead of the clock and answers all captured so far.
#include "platform/AudioDevice.h"
#include "zrvs2/ZsInstance.h"
#include "zrvs2/ZsSound.h"

#include <vector>

#include <gtest/gtest.h>

namespace zrtest {

class WithSoundPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        bank = ZsInstanceCreate(nullptr, 0);
        manager = ZsSoundFilterManager();
        player = ZsSoundPlayerCreate(manager, nullptr);
        ASSERT_NE(player, nullptr);
        ASSERT_EQ(ZsSoundPlayerInit(player, 0), 0);
        ASSERT_FALSE(PlAudioCurrentFormat().real);
        PlAudioCaptureStart();
    }
    void TearDown() override {
        ZsSoundPlayerDestroy(player);
        ZsSoundFilterManagerDestroy(manager);
        ZsInstanceFree(bank);
    }
    std::vector<float> Run(int ms) {
        PlAudioRenderAhead(kPlAudioRate * ms / 1000);
        return PlAudioCaptured();
    }

    ZsInstance* bank = nullptr;
    ZsSoundFilterSet* manager = nullptr;
    ZsSoundPlayer* player = nullptr;
};

} // namespace zrtest
