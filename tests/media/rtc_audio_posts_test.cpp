// Work the RTC media layer moves to the media audio thread: messages 139 and 140 through audio
// control's handler, an open on the audio thread itself, hand-built message blocks, and
// messages whose object is gone before the thread gets to them.
#include <atomic>
#include <future>
#include <vector>

#include "rtc_audio_fixture.h"

namespace {

using mediatest::kErr;
using rtctest::Announce;
using rtctest::Channel;
using rtctest::Channels;
using rtctest::kDown;
using rtctest::kOpus;
using rtctest::kUp;
using rtctest::RtcAudioThreadsTest;
using rtctest::StreamParams;

constexpr auto kBound = std::chrono::milliseconds(nuvtest::kBoundMs);

uint32_t CurrentRate()
{
    std::shared_ptr<CRTCAudioCoder> coder = CRTCAudioStream::GetCurrentCoder();
    return coder != nullptr ? coder->m_uiSampleRate : 0;
}

// An open from a host thread is posted (139) and has run once a marker posted after it has.
TEST_F(RtcAudioThreadsTest, AnOpenFromAHostThreadRunsOnTheAudioThread)
{
    mediatest::LogCapture log;
    CRTCAudio audio;
    tagMEDIA_STREAM_PARAMS params = StreamParams(kOpus, 24000);
    EXPECT_EQ(audio.RTCAudioOpenStream(&params), 0);
    EXPECT_EQ(log.With("Send Msg MEDIA_MSG_ASYN_AUDIO_OPENSTREAM").size(), 1u);
    Drain(log);
    EXPECT_EQ(CurrentRate(), 24000u);
    EXPECT_TRUE(log.With("Error App Msg ID").empty()) << log.Dump();
}

// On the audio thread the open runs at once.
TEST_F(RtcAudioThreadsTest, AnOpenOnTheAudioThreadRunsAtOnce)
{
    mediatest::LogCapture log;
    CRTCAudio audio;
    tagMEDIA_STREAM_PARAMS params = StreamParams(kOpus, 16000);
    std::promise<std::pair<int32_t, uint32_t>> ran;
    log.OnLine("pAudio is null!", [&] {
        int32_t result = audio.RTCAudioOpenStream(&params);
        ran.set_value({result, CurrentRate()});
    });
    PostMarker();
    std::future<std::pair<int32_t, uint32_t>> done = ran.get_future();
    ASSERT_EQ(done.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(done.get(), std::make_pair(0, 16000u));
    EXPECT_TRUE(log.With("Send Msg").empty());
}

// Carries a send channel's packets to a receive channel, as a network would.
void LoopToChannel(void *context, int32_t, const void *data, int32_t length,
                   _ZEV_PACK_TYPE_ENUM kind)
{
    const int32_t recv = static_cast<std::atomic<int32_t> *>(context)->load();
    (void)ZEV_PacketRecvEX(recv, data, length, kind);
}

// Streams announced at once after their open from a host thread: the open runs on the audio
// thread, and the announcement waits for it (it used to make the channels before the coder
// existed, with no codec). Both channels get the codec, and the send channel's packets, carried
// to the receive channel, are decoded there.
TEST_F(RtcAudioThreadsTest, StreamsAnnouncedAtOnceAfterTheirOpenGetItsCodec)
{
    Start();
    const uint32_t rates[] = {48000, 24000, 16000};
    uint32_t ssrc = 1;
    // Outlives the channels: the engine may hand on a packet taken before a close.
    static std::atomic<int32_t> to{-1};
    for (uint32_t rate : rates) {
        SCOPED_TRACE(rate);
        CRTCAudio audio;
        tagMEDIA_STREAM_PARAMS params = StreamParams(kOpus, rate);
        ASSERT_EQ(audio.RTCAudioOpenStream(&params), 0);
        EXPECT_EQ(Announce(audio, kUp, ssrc++), 0);
        EXPECT_EQ(Announce(audio, kDown, ssrc++), 0);
        const std::vector<int32_t> channels = Channels();
        ASSERT_EQ(channels.size(), 2u);
        const ZEV_SIM_CHANNEL_STATE send = Channel(channels[0]);
        const ZEV_SIM_CHANNEL_STATE recv = Channel(channels[1]);
        EXPECT_STREQ(send.stSendCodec.cCodecName, "opus");
        EXPECT_STREQ(recv.stRecvCodec.cCodecName, "opus");
        EXPECT_EQ(send.stSendCodec.iSampleFreq, static_cast<int32_t>(rate));
        EXPECT_EQ(recv.stRecvCodec.iSampleFreq, static_cast<int32_t>(rate));
        EXPECT_EQ(send.iSending, 1);
        EXPECT_EQ(recv.iPlaying, 1);

        to.store(channels[1]);
        ASSERT_EQ(ZEV_SetSendTransport(channels[0], LoopToChannel, &to), 0);
        EXPECT_TRUE(nuvtest::Eventually([&] {
            _ZEV_CHANNEL_STATISTICS_STRU s;
            return ZEV_GetChannelStatistics(channels[1], &s) == 0 && s.uiDecodedFrames >= 5;
        }));
        EXPECT_EQ(audio.RTCAudioCloseStream(), 0);
    }
}

// Message 140 applies an _AudioCaps to the object's streams on the audio thread.
TEST_F(RtcAudioThreadsTest, SettingsPostedAsMessage140ReachTheStreams)
{
    Start();
    mediatest::LogCapture log;
    const tagMEDIA_STREAM_PARAMS params = StreamParams(kOpus, 16000);
    ASSERT_EQ(CRTCAudioStream::OpenStream(&params), 0);
    CRTCAudio audio;
    EXPECT_EQ(Announce(audio, kDown, 5), 0);
    _AudioCaps caps;
    memset(&caps, 0, sizeof(caps));
    caps.stAudioParams.uiParamMask = 0x1;
    caps.stAudioParams.iInGain = 30;
    EXPECT_EQ(audio.AudioSendAsynMsg(MEDIA_MSG_ASYN_AUDIO_SET_CAPS, 0, 0,
                                     reinterpret_cast<const unsigned char *>(&caps), sizeof(caps),
                                     MEDIA_MSG_SUBID_AUDIO),
              0);
    Drain(log);
    EXPECT_FLOAT_EQ(rtctest::Channel(Channels()[0]).fInputScale, 3.0f);
}

// The handler fed blocks built by hand: the record behind the object's address (only 4-byte
// aligned, as behind the media message header), a block too short for its record, none, and an
// id that is not the layer's.
TEST_F(RtcAudioThreadsTest, TheHandlerTakesHandBuiltBlocks)
{
    mediatest::LogCapture log;
    CRTCAudio audio;
    CRTCAudio *target = &audio;
    const tagMEDIA_STREAM_PARAMS params = StreamParams(kOpus, 48000);
    const uint32_t dataLen = sizeof(target) + sizeof(params);
    std::vector<uint64_t> storage(
        (sizeof(MSG_S_Block) + MEDIA_MSG_HEAD_SIZE + dataLen) / sizeof(uint64_t) + 1);
    auto *block = reinterpret_cast<MSG_S_Block *>(storage.data());
    auto *msg = reinterpret_cast<tag_MEDIA_MSG *>(MSG_BLOCK_DATA(block));
    msg->ulMsgId = MEDIA_MSG_ASYN_AUDIO_OPENSTREAM;
    memcpy(msg->aucData, &target, sizeof(target));
    memcpy(msg->aucData + sizeof(target), &params, sizeof(params));
    const struct {
        uint32_t payload;
        uint32_t dataLen;
        uint32_t id;
        const char *line;
    } rows[] = {
        {MEDIA_MSG_HEAD_SIZE + dataLen - 1, dataLen - 1, MEDIA_MSG_ASYN_AUDIO_OPENSTREAM,
         "ProcessOSAKMsg input para error!"},
        {MEDIA_MSG_HEAD_SIZE + dataLen, dataLen, MEDIA_MSG_ASYN_VIDEO, "Error App Msg ID=0x8d"},
        {MEDIA_MSG_HEAD_SIZE + dataLen, dataLen, MEDIA_MSG_ASYN_AUDIO_OPENSTREAM, nullptr},
    };
    for (const auto &row : rows) {
        block->ulLength = row.payload;
        msg->ulDataLen = row.dataLen;
        msg->ulMsgId = row.id;
        CRTCAudio::ProcessOSAKMsg(block);
        if (row.line != nullptr) {
            EXPECT_TRUE(log.Once(row.line, kErr)) << row.line;
            EXPECT_EQ(CurrentRate(), 0u);
        }
    }
    EXPECT_EQ(CurrentRate(), 48000u);
    CRTCAudio::ProcessOSAKMsg(nullptr);
    EXPECT_EQ(log.With("ProcessOSAKMsg input para error!").size(), 2u);
}

// An object deleted while its open waits in the queue: the open is dropped when the thread gets
// to it (it used to run on the freed object). The audio thread is held in a marker's log line
// meanwhile.
TEST_F(RtcAudioThreadsTest, AnOpenForAnObjectDeletedMeanwhileIsDropped)
{
    mediatest::LogCapture log;
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    log.OnLine("pAudio is null!", [&] {
        entered.set_value();
        released.wait_for(kBound);
    });
    PostMarker();
    ASSERT_EQ(entered.get_future().wait_for(kBound), std::future_status::ready);

    auto audio = std::make_unique<CRTCAudio>();
    tagMEDIA_STREAM_PARAMS params = StreamParams(kOpus, 48000);
    EXPECT_EQ(audio->RTCAudioOpenStream(&params), 0);
    audio.reset();
    release.set_value();
    Drain(log);
    EXPECT_EQ(log.With("is gone: message 0x8b dropped").size(), 1u) << log.Dump();
    EXPECT_EQ(CurrentRate(), 0u);
}

}  // namespace
