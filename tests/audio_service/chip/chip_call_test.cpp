// Chip encryption on a call leg, with the chip library stand-in (plus 1 per byte out, minus 1
// in; no security value) found through LD_LIBRARY_PATH: the peer sees spandsp's coding plus 1
// per byte (under SRTP too), plus-1 payloads from the peer play as spandsp decodes them, and
// switching off mid-call unregisters the hooks and unloads the library.
#include "channel_fixture.h"
#include "chip_util.h"

namespace audiotest {
namespace {

std::vector<uint8_t> Shifted(std::vector<uint8_t> v, int delta)
{
    for (uint8_t &b : v) {
        b = static_cast<uint8_t>(b + delta);
    }
    return v;
}

// `pcm` coded by spandsp, each payload byte plus 1, sent as RTP type 9 paced 20 ms apart (SRTP
// when the peer protects); returns the clear payloads.
std::vector<uint8_t> SendPlusOne(Peer &peer, const Pcm &pcm, uint32_t ssrc)
{
    std::vector<uint8_t> codes = audiopeer::G722Encode(pcm);
    auto next = std::chrono::steady_clock::now();
    uint16_t seq = 300;
    for (size_t at = 0; at + 160 <= codes.size(); at += 160, ++seq) {
        std::vector<uint8_t> pkt = {
            0x80, 9, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq), 0, 0, 0, 0, 0, 0,
            0,    0};
        uint32_t ts = static_cast<uint32_t>(at);
        for (int i = 0; i < 4; ++i) {
            pkt[4 + i] = static_cast<uint8_t>(ts >> (24 - 8 * i));
            pkt[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
        }
        std::vector<uint8_t> body(codes.begin() + static_cast<long>(at),
                                  codes.begin() + static_cast<long>(at + 160));
        body = Shifted(body, 1);
        pkt.insert(pkt.end(), body.begin(), body.end());
        peer.SendRaw(pkt, false);
        next += std::chrono::milliseconds(20);
        std::this_thread::sleep_until(next);
    }
    codes.resize(codes.size() / 160 * 160);
    return codes;
}

class ChipCallTest : public ChannelTest, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        (void)MMAEnableChipEncrypt(0);
        ChannelTest::TearDown();
    }
};

TEST_P(ChipCallTest, ThroughTheChipThenPlainAfterSwitchingOffMidCall)
{
    const bool srtp = GetParam();
    std::string counts = dir_ / "counts";
    setenv("PELK_CA_MORTL_COUNTS", counts.c_str(), 1);
    // Longer than the call can last within its waits' bounds, on a loaded machine too: every
    // packet sent is a stretch of this file.
    Pcm mic = audiopeer::Tones(12000);
    std::string micPath = dir_ / "mic.wav";
    std::string spkPath = dir_ / "speaker.wav";
    audiopeer::WriteWav(micPath, mic, 16000);
    ASSERT_NO_FATAL_FAILURE(Start(micPath, spkPath));

    ASSERT_EQ(MMAEnableChipEncrypt(1), 0u);
    EXPECT_TRUE(ChipLibraryMapped());
    EXPECT_EQ(ChipHooks(), std::make_pair(1, 1));
    // A second switch-on changes nothing: one switch-off below unloads the library.
    EXPECT_EQ(MMAEnableChipEncrypt(1), 0u);

    tagMMAOPENPARAMS p = Params();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    if (srtp) {
        audiopeer::SrtpSetup key = KeyOf(7, 10, 0);
        tagMMASRTPPARAMS s = SrtpParams(key);
        ASSERT_EQ(MMAEnableSrtpInfo(hMma_, &s, 1), 0u);
        ASSERT_EQ(MMAEnableSrtpInfo(hMma_, &s, 0), 0u);
        ASSERT_TRUE(peer_->UnprotectRecv(key));
        ASSERT_TRUE(peer_->ProtectSend(key, 0x77));
    }
    tagMMASTREAMINFO info = {1, kSsrc};
    ASSERT_EQ(MMAStart(hMma_, kBoth, &info), 0u);
    Pcm far = audiopeer::Tones(1200);
    std::vector<uint8_t> farCodes = SendPlusOne(*peer_, far, 0x77);
    ASSERT_TRUE(peer_->WaitFor(60, false, 5000));

    // Off in the middle of the call (the engine's threads run the hooks meanwhile).
    ASSERT_EQ(MMAEnableChipEncrypt(0), 0u);
    EXPECT_EQ(ChipHooks(), std::make_pair(0, 0));
    EXPECT_FALSE(ChipLibraryMapped());
    std::string written = nuvtest::ReadFile(counts);  // written by the library as it unloaded
    unsigned encrypts = 0, decrypts = 0;
    ASSERT_EQ(sscanf(written.c_str(), "encrypt %u decrypt %u", &encrypts, &decrypts), 2) << written;
    EXPECT_GE(encrypts, 60u);
    EXPECT_EQ(decrypts, farCodes.size() / 160);
    size_t before = Rtp().size();
    ASSERT_TRUE(peer_->WaitFor(before + 30, false, 5000));
    EXPECT_EQ(MMAClose(hMma_, kBoth), 0u);
    EXPECT_EQ(MMACloseChannel(hMma_), 0u);
    hMma_ = nullptr;
    EXPECT_EQ(MMAExit(), 0u);

    // Each payload is spandsp's coding of its stretch of the microphone, plus 1 per byte up to
    // the switch and as it is after it; one switch, after the 60 packets seen on.
    std::vector<uint8_t> want = audiopeer::G722Encode(mic);
    std::vector<Arrival> rtp = Rtp();
    size_t firstPlain = rtp.size();
    for (size_t i = 0; i < rtp.size(); ++i) {
        const std::vector<uint8_t> &pkt = rtp[i].clear;
        ASSERT_EQ(pkt.size(), 12u + 160u) << "packet " << i;
        ASSERT_LE((i + 1) * 160, want.size());
        std::vector<uint8_t> chunk(want.begin() + static_cast<long>(i * 160),
                                   want.begin() + static_cast<long>((i + 1) * 160));
        std::vector<uint8_t> payload(pkt.begin() + 12, pkt.end());
        if (firstPlain == rtp.size() && payload == chunk) {
            firstPlain = i;
        }
        EXPECT_EQ(payload, i < firstPlain ? Shifted(chunk, 1) : chunk) << "packet " << i;
        if (srtp) {
            EXPECT_NE(rtp[i].data, rtp[i].clear);
        }
    }
    EXPECT_GE(firstPlain, 60u);
    EXPECT_LE(firstPlain, before + 5);
    EXPECT_GE(rtp.size() - firstPlain, 25u);

    Pcm speaker;
    ASSERT_TRUE(audiopeer::ReadWav(spkPath, &speaker));
    audiopeer::ExpectSpeakerHoldsG722(speaker, farCodes, dir_.Path());
}

INSTANTIATE_TEST_SUITE_P(Srtp, ChipCallTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return i.param ? "Srtp" : "Plain";
                         });

using ChipSwitchTest = ServiceTest;

TEST_F(ChipSwitchTest, AFailedRegistrationLeavesNoHookAndNothingLoaded)
{
    struct Case {
        const char *failing;
        const char *line;
    };
    for (const Case &c : {Case{"ZEV_RegDateEncrypt", "ZEV_RegDateEncrypt fail !"},
                          Case{"ZEV_RegDateDecrypt", "ZEV_RegDateDecrypt fail !"}}) {
        LogSink::Get().Clear();
        ASSERT_EQ(ZevAudioSim_FailNext(c.failing, -7), 0);
        EXPECT_EQ(MMAEnableChipEncrypt(1), 1u) << c.failing;
        EXPECT_EQ(LogSink::Get().Count(c.line), 1u) << LogSink::Get().Dump();
        EXPECT_EQ(ChipHooks(), std::make_pair(0, 0)) << c.failing;
        EXPECT_FALSE(ChipLibraryMapped()) << c.failing;
    }
    // Then a switch-on works, and the service's stop unregisters before it unloads.
    ASSERT_EQ(MMAEnableChipEncrypt(1), 0u);
    EXPECT_EQ(ChipHooks(), std::make_pair(1, 1));
    EXPECT_EQ(MMAExit(), 0u);
    EXPECT_EQ(ChipHooks(), std::make_pair(0, 0));
    EXPECT_FALSE(ChipLibraryMapped());
    // Before MMAInit the switch works too.
    EXPECT_EQ(MMAEnableChipEncrypt(1), 0u);
    EXPECT_TRUE(ChipLibraryMapped());
    EXPECT_EQ(MMAEnableChipEncrypt(2), 0u);
    EXPECT_FALSE(ChipLibraryMapped());
}

}  // namespace
}  // namespace audiotest
