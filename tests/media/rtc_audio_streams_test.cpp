// The RTC media layer's audio streams over the engine stand-in: codec records, network
// adaptation, announcements, gains, closes and the life of coders and channels.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "rtc_audio_fixture.h"

namespace {

using rtctest::Announce;
using rtctest::Channel;
using rtctest::Channels;
using rtctest::ErrorHistory;
using rtctest::kAacLd;
using rtctest::kDown;
using rtctest::kOpus;
using rtctest::kUp;
using rtctest::RtcAudioTest;
using rtctest::StreamParams;

void Open(const tagMEDIA_STREAM_PARAMS &params)
{
    ASSERT_EQ(CRTCAudioStream::OpenStream(&params), 0);
}

// The engine's own network adaptation words of a new channel.
_ZEV_NETATE_PARAMS_STRU DefaultNetAte()
{
    int32_t channel = -1;
    _ZEV_NETATE_PARAMS_STRU words;
    memset(&words, 0, sizeof(words));
    EXPECT_EQ(ZEV_CreateChannel(&channel), 0);
    EXPECT_EQ(ZEV_GetNetATEParams(channel, &words), 0);
    EXPECT_EQ(ZEV_DeleteChannel(channel), 0);
    return words;
}

std::vector<int32_t> Words(const _ZEV_NETATE_PARAMS_STRU &record)
{
    std::vector<int32_t> words(10);
    memcpy(words.data(), &record, sizeof(record));
    return words;
}

_AudioCaps InputGain(int32_t gain)
{
    _AudioCaps caps;
    memset(&caps, 0, sizeof(caps));
    caps.stAudioParams.uiParamMask = 0x1;
    caps.stAudioParams.iInGain = gain;
    return caps;
}

// Opus at each rate with packet time 0: the send and the receive channel get the coder's codec
// record, its packet size and bit rate, and the send channel the adaptation words of its rate.
// The record's rate is in kHz (a value of 8000 or more in Hz); its bandwidth (kbit/s) is the bit
// rate within the Opus table's range at the rate, 0 its default.
TEST_F(RtcAudioTest, OpusStreamsGetTheCodecAndAdaptationOfTheirRate)
{
    Start();
    const std::vector<int32_t> keep = Words(DefaultNetAte());
    constexpr int32_t K = -1;  // the engine's word is kept
    const struct {
        uint32_t given;  // the record's rate
        uint32_t rate;   // Hz
        uint32_t kbps;
        int32_t packet;
        int32_t bitRate;
        int32_t words[10];
    } rows[] = {
        {48, 48000, 0, 960, 64000, {1, 64000, 32000, 280000, 2880, 960, K, 10, 950, 40}},
        {48000, 48000, 40, 960, 40000, {1, 64000, 32000, 280000, 2880, 960, K, 10, 950, 40}},
        {24, 24000, 20000, 480, 31000, {1, 31000, 22000, 160000, 1440, 480, K, 10, 950, 40}},
        {16, 16000, 12, 320, 12000, {1, 30000, 10000, 120000, K, K, K, 10, K, K}},
        {16000, 16000, 0, 320, 30000, {1, 30000, 10000, 120000, K, K, K, 10, K, K}},
        {12, 12000, 0, 240, 15000, {1, K, K, K, K, K, K, K, K, K}},
        {8, 8000, 4, 160, 6000, {1, K, K, K, K, K, K, K, K, K}},
    };
    uint32_t ssrc = 100;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.given);
        Open(StreamParams(kOpus, row.given, 0, 111, row.kbps));
        ASSERT_EQ(CRTCAudioStream::GetCurrentCoder()->m_uiPacketTime, 20u);
        CRTCAudio audio;
        EXPECT_EQ(Announce(audio, kUp, ssrc++), 0);
        EXPECT_EQ(Announce(audio, kDown, ssrc++), 0);
        std::vector<int32_t> made = Channels();
        ASSERT_EQ(made.size(), 2u);
        ZEV_SIM_CHANNEL_STATE send = Channel(made[0]);
        ZEV_SIM_CHANNEL_STATE recv = Channel(made[1]);
        EXPECT_EQ(ErrorHistory(), "");
        for (const _ZEV_CODEC_PARAMS_STRU &codec : {send.stSendCodec, recv.stRecvCodec}) {
            EXPECT_STREQ(codec.cCodecName, "opus");
            EXPECT_EQ(codec.iPayloadType, 111);
            EXPECT_EQ(codec.iSampleFreq, static_cast<int32_t>(row.rate));
            EXPECT_EQ(codec.iChannels, 1);
            EXPECT_EQ(codec.iPacketSize, row.packet);
            EXPECT_EQ(codec.iRate, row.bitRate);
        }
        EXPECT_EQ(send.iSending, 1);
        EXPECT_EQ(recv.iListening, 1);
        EXPECT_EQ(recv.iPlaying, 1);
        EXPECT_EQ(send.iTimeStampFormat, 0);
        EXPECT_EQ(send.iRtcpEnabled, 1);
        EXPECT_EQ(recv.iRtcpEnabled, 1);
        const std::vector<int32_t> words = Words(send.stNetAte);
        for (size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i], row.words[i] == K ? keep[i] : row.words[i]) << "word " << i;
        }
    }
}

// AAC-LD: "AAC_LD", kind 8, 160 samples a packet; any other kind counts packet time x 8
// samples for packet times of whole 20 ms, else 160.
TEST_F(RtcAudioTest, AacLdAndUnknownProtocolTypes)
{
    const tagMEDIA_STREAM_PARAMS aacLd = StreamParams(kAacLd, 48000, 40);
    CRTCAudioCoder coder(&aacLd);
    EXPECT_STREQ(coder.m_szCodecName, "AAC_LD");
    EXPECT_EQ(coder.m_iCodecType, 8);
    _ZEV_CODEC_PARAMS_STRU codec;
    memset(&codec, 0, sizeof(codec));
    CRTCAudioCoder::GetCodecPacketSize(coder.m_iCodecType, 40, 48000, &codec);
    EXPECT_EQ(codec.iPacketSize, 160);
    CRTCAudioCoder::GetCodecPacketSize(0, 40, 8000, &codec);
    EXPECT_EQ(codec.iPacketSize, 320);
    CRTCAudioCoder::GetCodecPacketSize(0, 30, 8000, &codec);
    EXPECT_EQ(codec.iPacketSize, 160);
    const tagMEDIA_STREAM_PARAMS g722 = StreamParams(9, 8000);
    CRTCAudioCoder none(&g722);
    EXPECT_STREQ(none.m_szCodecName, "");
    EXPECT_EQ(none.m_iCodecType, 0);
}

// A stream record whose codec the layer cannot run is refused at the open, from a host thread
// (before it is posted) and on the stream classes alike: -1, a line, and the current coder kept,
// whose streams then work. The engine carries the Opus plug-in only (no AAC-LD, no G.722).
// Without any open an announcement is refused.
TEST_F(RtcAudioTest, CodecsTheLayerCannotRunAreRefusedAtTheOpen)
{
    Start();
    const struct {
        const char *name;
        uint32_t protocol;
        uint32_t rate;
        uint32_t packetTime;
        const char *line;
    } rows[] = {
        {"opus 44100", kOpus, 44100, 0, "Opus codes 8, 12, 16, 24 or 48 kHz"},
        {"opus 32", kOpus, 32, 0, "Opus codes 8, 12, 16, 24 or 48 kHz"},
        {"opus 30 ms", kOpus, 16, 30, "Opus packets are 20, 40 or 60 ms"},
        {"opus 80 ms", kOpus, 16, 80, "Opus packets are 20, 40 or 60 ms"},
        {"AAC-LD", kAacLd, 48, 0, "the audio engine has no such codec"},
        {"G.722", 3, 16, 0, "the layer codes Opus and AAC-LD only"},
        {"type 99", 99, 8, 0, "the layer codes Opus and AAC-LD only"},
    };
    uint32_t ssrc = 10;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Open(StreamParams(kOpus, 24));
        const tagMEDIA_STREAM_PARAMS bad = StreamParams(row.protocol, row.rate, row.packetTime);
        mediatest::LogCapture log;
        CRTCAudio audio;
        EXPECT_EQ(audio.RTCAudioOpenStream(&bad), -1);
        EXPECT_EQ(CRTCAudioStream::OpenStream(&bad), -1);
        EXPECT_EQ(log.With(row.line).size(), 2u) << log.Dump();
        EXPECT_EQ(CRTCAudioStream::GetCurrentCoder()->m_uiSampleRate, 24000u);
        EXPECT_EQ(Announce(audio, kUp, ssrc), 0);
        EXPECT_EQ(Announce(audio, kDown, ssrc + 1), 0);
        EXPECT_EQ(Channels().size(), 2u);
        EXPECT_EQ(audio.RTCAudioCloseStream(), 0);
        ssrc += 2;
    }
    CRTCAudioStream::m_pRtcAudioCoder.reset();
    mediatest::LogCapture log;
    CRTCAudio audio;
    EXPECT_EQ(Announce(audio, kUp, ssrc), -1);
    EXPECT_EQ(Announce(audio, kDown, ssrc + 1), -1);
    EXPECT_TRUE(Channels().empty());
    EXPECT_EQ(log.With("m_pEncoder is null.").size(), 1u) << log.Dump();
}

// An SSRC has one stream: a second announcement, in either direction, changes nothing. The
// saved input gain reaches a new receive channel.
TEST_F(RtcAudioTest, AnSsrcIsAnnouncedOnce)
{
    Start();
    Open(StreamParams(kOpus, 16000));
    CRTCAudio audio;
    _AudioCaps caps = InputGain(5);
    EXPECT_EQ(audio.RTCAudioSetAudioCaps(&caps), 0);  // no stream yet: only saved
    EXPECT_EQ(Announce(audio, kDown, 1000), 0);
    EXPECT_EQ(Announce(audio, kDown, 1000), 0);
    EXPECT_EQ(Announce(audio, kUp, 1000), 0);
    std::vector<int32_t> channels = Channels();
    ASSERT_EQ(channels.size(), 1u);
    ZEV_SIM_CHANNEL_STATE s = Channel(channels[0]);
    EXPECT_EQ(s.iListening, 1);
    EXPECT_EQ(s.iSending, 0);
    EXPECT_FLOAT_EQ(s.fInputScale, 0.5f);
    // An unknown direction adds nothing.
    EXPECT_EQ(Announce(audio, 2, 1001), 0);
    EXPECT_EQ(Channels().size(), 1u);
}

// Gains go to the streams in SSRC order, and a stream without a channel ends the walk; the close
// tears the channels down in SSRC order too (the first delete, made to fail, leaves SSRC 10's).
TEST_F(RtcAudioTest, GainsAndClosesGoInSsrcOrder)
{
    Start();
    Open(StreamParams(kOpus, 48000));
    CRTCAudio audio;
    EXPECT_EQ(Announce(audio, kDown, 30), 0);
    ASSERT_EQ(ZevAudioSim_FailNext("ZEV_CreateChannel", ZEV_ERR_NO_RESOURCE), 0);
    EXPECT_EQ(Announce(audio, kUp, 20), 0);
    EXPECT_EQ(Announce(audio, kDown, 10), 0);
    const std::vector<int32_t> channels = Channels();  // SSRC 30, then SSRC 10
    ASSERT_EQ(channels.size(), 2u);

    _AudioCaps caps = InputGain(5);
    EXPECT_EQ(audio.RTCAudioSetAudioCaps(&caps), -1);
    EXPECT_FLOAT_EQ(Channel(channels[1]).fInputScale, 0.5f);
    EXPECT_FLOAT_EQ(Channel(channels[0]).fInputScale, 1.0f);
    EXPECT_EQ(audio.RTCAudioSetAudioCaps(nullptr), -1);

    ASSERT_EQ(ZevAudioSim_FailNext("", 0), 0);
    ASSERT_EQ(ZevAudioSim_FailNext("ZEV_DeleteChannel", ZEV_ERR_STATE), 0);
    EXPECT_EQ(audio.RTCAudioCloseStream(), 0);
    EXPECT_EQ(Channels(), std::vector<int32_t>{channels[1]});
    ASSERT_EQ(ZEV_DeleteChannel(channels[1]), 0);
    // The map is empty: an SSRC closed before gets a new stream.
    EXPECT_EQ(Announce(audio, kDown, 10), 0);
    EXPECT_EQ(Channels().size(), 1u);
}

// The engine hands the send channel's packets to the layer's empty transports: counted by the
// engine, and sent nowhere (the process holds no UDP socket).
TEST_F(RtcAudioTest, PacketsGoToTheEmptyTransportsOnly)
{
    Start();
    Open(StreamParams(kOpus, 48000));
    CRTCAudio audio;
    EXPECT_EQ(Announce(audio, kUp, 7), 0);
    EXPECT_EQ(Announce(audio, kDown, 8), 0);
    const int32_t send = Channels()[0];
    ASSERT_TRUE(nuvtest::Eventually([&] {
        _ZEV_CHANNEL_STATISTICS_STRU s;
        return ZEV_GetChannelStatistics(send, &s) == 0 && s.uiPacketsSent >= 5;
    }));
    _ZEV_CHANNEL_STATISTICS_STRU s;
    ASSERT_EQ(ZEV_GetChannelStatistics(send, &s), 0);
    EXPECT_GT(s.uiBytesSent, 0u);
    EXPECT_STREQ(s.szSendCodec, "opus");

    int status = -1;
    const std::string sockets = nuvtest::RunCommand("ss -uanpH", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(sockets.find("pid=" + std::to_string(getpid()) + ","), std::string::npos) << sockets;
}

// A coder lives as long as the last stream made with it: replaced by a later open, it stays
// with its streams and goes with their close.
TEST_F(RtcAudioTest, CodersLiveAsLongAsTheirStreams)
{
    Start();
    Open(StreamParams(kOpus, 48000));
    std::weak_ptr<CRTCAudioCoder> first = CRTCAudioStream::GetCurrentCoder();
    CRTCAudio audio;
    EXPECT_EQ(Announce(audio, kUp, 1), 0);
    Open(StreamParams(kOpus, 16000));
    ASSERT_FALSE(first.expired());
    EXPECT_EQ(Announce(audio, kUp, 2), 0);
    const std::vector<int32_t> channels = Channels();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(Channel(channels[0]).stSendCodec.iSampleFreq, 48000);
    EXPECT_EQ(Channel(channels[1]).stSendCodec.iSampleFreq, 16000);
    EXPECT_EQ(audio.RTCAudioCloseStream(), 0);
    EXPECT_TRUE(first.expired());

    std::weak_ptr<CRTCAudioCoder> second = CRTCAudioStream::GetCurrentCoder();
    Open(StreamParams(kOpus, 24000));
    EXPECT_TRUE(second.expired());
}

// Objects destroyed without a close give their channels back: 100 of them, each with a send and
// a receive stream, fit in an engine of 64 channels.
TEST_F(RtcAudioTest, DestroyingAnObjectClosesItsStreams)
{
    Start();
    for (uint32_t i = 0; i < 100; ++i) {
        Open(StreamParams(kOpus, 16000));
        auto audio = std::make_unique<CRTCAudio>();
        EXPECT_EQ(Announce(*audio, kUp, 2 * i), 0);
        EXPECT_EQ(Announce(*audio, kDown, 2 * i + 1), 0);
        ASSERT_EQ(Channels().size(), 2u);
    }
    EXPECT_TRUE(Channels().empty());
    EXPECT_EQ(ErrorHistory(), "");
}

// Without the media threads, an open from a host thread cannot be posted: it fails.
TEST_F(RtcAudioTest, AnOpenThatCannotBePostedFails)
{
    CRTCAudio audio;
    tagMEDIA_STREAM_PARAMS params = StreamParams(kOpus, 48000);
    EXPECT_EQ(audio.RTCAudioOpenStream(&params), -1);
    EXPECT_EQ(audio.RTCAudioOpenStream(nullptr), -1);
    EXPECT_EQ(CRTCAudioStream::GetCurrentCoder(), nullptr);
}

}  // namespace
