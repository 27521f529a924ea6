// The host's direct callbacks besides the frames: the coder action's conversion of the media
// type, the decode success's copy, the auxiliary stream's three signals and the picture, each
// relayed only while its slot is set and always answering 0; and the slots reset by a host
// thread while service threads relay.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "MediaServiceImpl.h"
#include "media_log_capture.h"
#include "service_fixture.h"

namespace {

struct RelayCall {
    std::string slot;
    std::vector<uint32_t> words;
};

// What the host callbacks below received, and what they answer.
std::vector<RelayCall> g_relayCalls;
int g_relayAnswer = 0;

int RelayCoderHost(uint32_t value, _tagMediaCoderInfo *info)
{
    g_relayCalls.push_back({"coder",
                            {value, info->uiChannelType, info->uiParam1, info->uiParam2,
                             info->uiParam3, info->uiCoderCode, info->uiParam4}});
    return g_relayAnswer;
}

int RelayDecSuccHost(uint32_t value, _tagMediaDecSuccInfo *info)
{
    g_relayCalls.push_back(
        {"decsucc", {value, info->uiParam0, info->uiParam1, info->uiParam2, info->uiParam3}});
    return g_relayAnswer;
}

int RelayIFrameHost(uint32_t value)
{
    g_relayCalls.push_back({"iframe", {value}});
    return g_relayAnswer;
}

template <int Kind>
int RelayPairHost(uint32_t a, uint32_t b)
{
    g_relayCalls.push_back({Kind == 0 ? "seccaps" : "mtu", {a, b}});
    return g_relayAnswer;
}

void RelayPictureHost(uint32_t a, uint32_t b, uint32_t c, char *data)
{
    g_relayCalls.push_back({"picture", {a, b, c, data != nullptr ? uint32_t(data[0]) : 0u}});
}

void RelaySetAll(CMediaService *service, bool on)
{
    service->SetCoderHandleActionCallback(on ? &RelayCoderHost : nullptr);
    service->SetDecoderSuccCallback(on ? &RelayDecSuccHost : nullptr);
    service->SetZentaIFrameCallBack(on ? &RelayIFrameHost : nullptr);
    service->SetZentaSecCapsCallBack(on ? &RelayPairHost<0> : nullptr);
    service->SetZentaMtuCallBack(on ? &RelayPairHost<1> : nullptr);
    service->SetTakePictureCallBack(on ? &RelayPictureHost : nullptr);
}

// Calls every relay once; the sum of their answers.
int RelayAll()
{
    tagMMVCODECINFO coder = {1, 11, 12, 13, 14};
    tagMMVDECODECSUCCINFO dec = {21, 22, 23, 24};
    char picture[1] = {'p'};
    int sum = CMediaService::OnCoderHandleActionCallback(5, &coder);
    sum += CMediaService::OnDecoderSuccCallback(6, &dec);
    sum += CMediaService::OnZentaIFrameCallBack(7);
    sum += CMediaService::OnZentaSecCapsCallBack(8, 9);
    sum += CMediaService::OnZentaMtuCallBack(10, 1400);
    CMediaService::OnTakePictureCallBack(1, 2, 3, picture);
    return sum;
}

TEST(HostRelay, CoderActionConvertsTheMediaTypeAndCopiesTheOtherWords)
{
    struct Case {
        uint32_t mediaType;
        uint32_t channel, code;
        bool logged;
    };
    const Case cases[] = {
        {1, 1, 0, false}, {2, 2, 1, false}, {3, 3, 4, false}, {4, 2, 3, false}, {9, 5, 4, true},
    };
    CMediaService *service = svctest::Service();
    service->SetCoderHandleActionCallback(&RelayCoderHost);
    g_relayAnswer = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mediaType);
        mediatest::LogCapture log;
        g_relayCalls.clear();
        tagMMVCODECINFO coder = {c.mediaType, 0xA1, 0xA2, 0xA3, 0xA4};
        EXPECT_EQ(CMediaService::OnCoderHandleActionCallback(77, &coder), 0);
        ASSERT_EQ(g_relayCalls.size(), 1u);
        EXPECT_EQ(g_relayCalls[0].words,
                  (std::vector<uint32_t>{77, c.channel, 0xA1, 0xA2, 0xA3, c.code, 0xA4}));
        if (c.logged) {
            EXPECT_TRUE(log.Once("unsupport media type:9", 3));
        } else {
            EXPECT_TRUE(log.With("unsupport").empty()) << log.Dump();
        }
    }
    service->SetCoderHandleActionCallback(nullptr);
}

TEST(HostRelay, EachSetSlotReceivesItsCallAndAHostFailureIsOnlyLogged)
{
    CMediaService *service = svctest::Service();
    mediatest::LogCapture log;
    g_relayCalls.clear();
    RelaySetAll(service, false);
    EXPECT_EQ(RelayAll(), 0);
    EXPECT_TRUE(g_relayCalls.empty());
    // A null record is dropped like an unset slot.
    RelaySetAll(service, true);
    EXPECT_EQ(CMediaService::OnCoderHandleActionCallback(1, nullptr), 0);
    EXPECT_EQ(CMediaService::OnDecoderSuccCallback(1, nullptr), 0);
    EXPECT_TRUE(g_relayCalls.empty());

    g_relayAnswer = 7;
    EXPECT_EQ(RelayAll(), 0);
    g_relayAnswer = 0;
    RelaySetAll(service, false);
    const std::vector<std::pair<std::string, std::vector<uint32_t>>> want = {
        {"coder", {5, 1, 11, 12, 13, 0, 14}},
        {"decsucc", {6, 21, 22, 23, 24}},
        {"iframe", {7}},
        {"seccaps", {8, 9}},
        {"mtu", {10, 1400}},
        {"picture", {1, 2, 3, 'p'}},
    };
    ASSERT_EQ(g_relayCalls.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(g_relayCalls[i].slot, want[i].first);
        EXPECT_EQ(g_relayCalls[i].words, want[i].second) << want[i].first;
    }
    for (const char *slot :
         {"g_pfnCoderHandleActionCallback", "g_pfnDecoderSuccCallback", "g_pfnZentaIFrameCallBack",
          "g_pfnZentaSecCapsCallBack", "g_pfnZentaMtuCallBack"}) {
        EXPECT_TRUE(log.Once(std::string(slot) + " fail, iRet : 7", 3));
    }
}

// Service threads relay while a host thread sets and clears the six slots: each relay sees a
// slot either set or unset, never torn (ThreadSanitizer watches the words). The host callbacks
// here touch no shared state, since the relays call them concurrently.
TEST(HostRelay, SlotsResetByAHostThreadWhileServiceThreadsRelay)
{
    CMediaService *service = svctest::Service();
    std::atomic<bool> stop{false};
    std::atomic<int> nonZero{0};
    std::vector<std::thread> relays;
    for (int t = 0; t < 2; ++t) {
        relays.emplace_back([&] {
            tagMMVCODECINFO coder = {1, 0, 0, 0, 0};
            tagMMVDECODECSUCCINFO dec = {};
            char picture[1] = {};
            for (int i = 0; i < 2000 && !stop.load(); ++i) {
                int sum = CMediaService::OnCoderHandleActionCallback(1, &coder);
                sum += CMediaService::OnDecoderSuccCallback(2, &dec);
                sum += CMediaService::OnZentaIFrameCallBack(3);
                sum += CMediaService::OnZentaSecCapsCallBack(4, 5);
                sum += CMediaService::OnZentaMtuCallBack(6, 7);
                CMediaService::OnTakePictureCallBack(1, 2, 3, picture);
                nonZero += sum != 0;
            }
        });
    }
    for (int i = 0; i < 500; ++i) {
        const bool on = i % 2 != 0;
        service->SetCoderHandleActionCallback(on ? +[](uint32_t, _tagMediaCoderInfo *) { return 0; }
                                                 : nullptr);
        service->SetDecoderSuccCallback(on ? +[](uint32_t, _tagMediaDecSuccInfo *) { return 0; }
                                           : nullptr);
        service->SetZentaIFrameCallBack(on ? +[](uint32_t) { return 0; } : nullptr);
        service->SetZentaSecCapsCallBack(on ? +[](uint32_t, uint32_t) { return 0; } : nullptr);
        service->SetZentaMtuCallBack(on ? +[](uint32_t, uint32_t) { return 0; } : nullptr);
        service->SetTakePictureCallBack(on ? +[](uint32_t, uint32_t, uint32_t, char *) {}
                                           : nullptr);
    }
    stop = true;
    for (std::thread &t : relays) {
        t.join();
    }
    RelaySetAll(service, false);
    EXPECT_EQ(nonZero.load(), 0);
}

}  // namespace
