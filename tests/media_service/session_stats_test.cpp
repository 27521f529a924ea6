// A session's saves of the services' statistics events, its real-time and channel queries and
// its per-session settings, over the probe services: records are written by byte offset, the
// host records are read back by byte offset, and the journal of MMA and MMV calls (with the
// hook that records every post) shows what reached the services.
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "ctl_post_log.h"
#include "session_fixture.h"

namespace {

using ctltest::Bytes;
using ctltest::PostLog;

void *const kAudioHandle = reinterpret_cast<void *>(static_cast<uintptr_t>(0x5A5A5A5A5A5AULL));
void *const kVideoHandle = reinterpret_cast<void *>(static_cast<uintptr_t>(0x6B6B6B6B6B6BULL));

template <class T>
void Put(std::vector<uint8_t> &r, size_t offset, T value)
{
    memcpy(r.data() + offset, &value, sizeof(value));
}

void PutText(std::vector<uint8_t> &r, size_t offset, const std::string &text)
{
    memcpy(r.data() + offset, text.data(), text.size());
}

template <class T = uint32_t>
T At(const void *record, size_t offset)
{
    T value;
    memcpy(&value, static_cast<const uint8_t *>(record) + offset, sizeof(value));
    return value;
}

std::string TextAt(const void *record, size_t offset, size_t field)
{
    const char *p = static_cast<const char *>(record) + offset;
    return std::string(p, strnlen(p, field));
}

uint32_t Bits(float f)
{
    uint32_t w;
    memcpy(&w, &f, sizeof(w));
    return w;
}

// The audio service's net information: word i holds 100 + i, the decoder codec name at 96.
std::vector<uint8_t> NetInfo(uint32_t pt, uint32_t bitRate, uint32_t measured,
                             const std::string &name = "G722")
{
    std::vector<uint8_t> r(140, 0);
    for (size_t i = 0; i < 35; ++i) {
        Put<uint32_t>(r, 4 * i, 100 + static_cast<uint32_t>(i));
    }
    Put<uint32_t>(r, 40, measured);
    Put<uint32_t>(r, 48, pt);
    Put<uint32_t>(r, 52, bitRate);
    memset(r.data() + 96, 0, 32);
    PutText(r, 96, name);
    return r;
}

// A 200-byte video real-time record: texts filling their fields (no terminator), word at byte
// b = 1000 + b, decoder payload type at 64, profile at 68, protocol at 140, frame at 144..152.
std::vector<uint8_t> VideoRT(uint32_t pt, uint32_t seed = 0)
{
    std::vector<uint8_t> r(200, 0);
    for (size_t b = 36; b < 200; b += 4) {
        Put<uint32_t>(r, b, seed + 1000 + static_cast<uint32_t>(b));
    }
    PutText(r, 0, std::string(32, 'E'));
    PutText(r, 32, "ENCP");
    PutText(r, 70, std::string(32, 'D'));
    PutText(r, 102, "DECP");
    Put<uint32_t>(r, 64, pt);
    Put<uint16_t>(r, 68, 77);
    Put<uint16_t>(r, 140, 2);
    Put<uint32_t>(r, 144, 1280);
    Put<uint32_t>(r, 148, 720);
    Put<uint32_t>(r, 152, 25);
    return r;
}

class SessionStatsTest : public sessiontest::SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        StartBoth();
        s_ = Create();
        ASSERT_NE(s_, nullptr);
        svcprobe::Reset();
        CVideo::SetVideoITMSGCallback(&PostLog::Hook);
        PostLog::Get().Clear();
    }
    // Posts to the video thread that reached the given handler.
    static size_t PostsOf(MEDIA_PFN_POSTED handler)
    {
        size_t n = 0;
        for (const ctltest::Posted &p : PostLog::Get().Posts()) {
            n += p.handler == handler ? 1 : 0;
        }
        return n;
    }
    CMediaSession *s_ = nullptr;
};

// The host's real-time record read at the offsets of its table: audio send 12, 16, 24, 28, 32
// and audio receive 12 to 32 from the net information, 36 of both the MOS; bytes not listed
// keep what the host put there.
TEST_F(SessionStatsTest, AudioRealTimeFiguresSitAtTheirOffsets)
{
    s_->SessionSaveNetParam(NetInfo(0, 0, 0).data());
    const float mos = 3.25f;
    s_->SessionSaveMosParam(&mos);
    EXPECT_EQ(s_->m_fMos, mos);
    EXPECT_EQ(s_->m_uiNetInfo0, 100u);
    EXPECT_EQ(s_->m_uiNetInfo2, 102u);
    EXPECT_EQ(s_->m_uiNetInfo3, 103u);
    tagMEDIA_REALTIME_INFO info;
    memset(&info, 0xEE, sizeof(info));
    EXPECT_EQ(s_->GetRealTimeInfo(&info), 0);
    const struct {
        size_t offset;
        uint32_t value;
    } expected[] = {
        {12, 108},
        {16, 104},
        {20, 0xEEEEEEEE},
        {24, 111},
        {28, 106},
        {32, 107},
        {36, Bits(mos)},
        {972 + 12, 109},
        {972 + 16, 100},
        {972 + 20, 101},
        {972 + 24, 111},
        {972 + 28, 102},
        {972 + 32, 103},
        {972 + 36, Bits(mos)},
        {972 + 40, 0xEEEEEEEE},
    };
    for (const auto &e : expected) {
        EXPECT_EQ(At(&info, e.offset), e.value) << "offset " << e.offset;
    }
}

// The video send limit from the measured audio rate: tunnel copies multiply it, the encoder's
// own bit rate is taken off, nothing below it; the decoder follows a new codec, and a new bit
// rate of the same codec only for payload type 9.
TEST_F(SessionStatsTest, NetInformationLimitsTheVideoAndSwitchesTheDecoder)
{
    s_->SetAudioHandle(kAudioHandle);
    s_->SetVideoHandle(kVideoHandle);
    s_->GetAudioParamsPtr()->m_Encoder.m_uiBitRate = 24;
    struct Case {
        const char *name;
        int64_t copies;  // MMAGetAudioPktRedNumInPxt
        uint32_t measured;
        uint32_t limit;
        uint32_t oldPt, oldRate, newPt, newRate;
        bool switched;
    };
    const Case cases[] = {
        {"equal to the encoder's rate", 0, 24, 0, 9, 64, 9, 64, false},
        {"below it", 0, 20, 0, 8, 64, 8, 64, false},
        {"above it", 0, 64, 40, 9, 64, 9, 48, true},
        {"three tunnel copies", 3, 20, 36, 0, 64, 0, 32, false},
        {"one copy", 1, 30, 6, 0, 64, 9, 64, true},
    };
    size_t calls = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        svcprobe::SetResult("MMAGetAudioPktRedNumInPxt", c.copies);
        CMediaAudioCodec &dec = s_->GetAudioParamsPtr()->m_Decoder;
        dec.m_uiPt = c.oldPt;
        dec.m_uiBitRate = c.oldRate;
        dec.m_strCodecName = "old";
        dec.m_enCodecType = AUDIO_PROTOCOL_PCMU;
        s_->SessionSaveNetParam(NetInfo(c.newPt, c.newRate, c.measured).data());
        ASSERT_TRUE(svcprobe::WaitCalls("MMVSetModifyARSMaxBR", ++calls));
        svcprobe::CallRecord call = svcprobe::CallsOf("MMVSetModifyARSMaxBR").back();
        EXPECT_EQ(call.Arg<void *>(0), kVideoHandle);
        EXPECT_EQ(call.Arg<uint32_t>(1), c.limit);
        EXPECT_EQ(dec.m_uiPt, c.newPt);
        EXPECT_EQ(dec.m_uiBitRate, c.switched ? c.newRate : c.oldRate);
        EXPECT_EQ(dec.m_strCodecName, c.switched ? "G722" : "old");
        EXPECT_EQ(dec.m_enCodecType, c.switched ? AUDIO_PROTOCOL_G722 : AUDIO_PROTOCOL_PCMU);
        EXPECT_EQ(s_->GetAudioParamsPtr()->m_Encoder.m_uiNetFlag, 114u);
        EXPECT_EQ(dec.m_uiNetFlag, 115u);
    }
    // Without the video handle the limit goes nowhere.
    mediatest::LogCapture log;
    s_->SetVideoHandle(nullptr);
    s_->SessionSaveNetParam(NetInfo(9, 64, 90).data());
    EXPECT_TRUE(log.Once("params is null, pVideo:", mediatest::kErr));
    EXPECT_EQ(svcprobe::CallsOf("MMVSetModifyARSMaxBR").size(), calls);
}

// Codec names: the raiser's record is only read, at most 31 characters are kept; the audio
// bit rate event sets the encoder's.
TEST_F(SessionStatsTest, CodecNamesAreCutAndTheRecordStaysUntouched)
{
    std::vector<uint8_t> r(36, 'x');
    Put<uint32_t>(r, 0, 2);
    const std::vector<uint8_t> before = r;
    s_->SessionSaveCodecParam(r.data());
    EXPECT_EQ(r, before);
    EXPECT_EQ(s_->m_strAudioCodecName, std::string(31, 'x'));
    PutText(r, 4, std::string("opus\0", 5));
    s_->SessionSaveCodecParam(r.data());
    EXPECT_EQ(s_->m_strAudioCodecName, "opus");
    const uint32_t rate = 32;
    s_->SessionSaveAudioParams(&rate);
    EXPECT_EQ(s_->GetAudioParamsPtr()->m_Encoder.m_uiBitRate, 32u);
    mediatest::LogCapture log;
    s_->SessionSaveCodecParam(nullptr);
    s_->SessionSaveVideoTmmbrBandWidth(nullptr);
    EXPECT_TRUE(log.Once("pvParam is NULL", mediatest::kErr));
    EXPECT_TRUE(log.Once("pvParam is null!", mediatest::kErr));
}

// The single-stream layout of the video entries from an event-22 record, texts within their
// fields; a decoder payload type of 0 or the same one leaves the decoder alone; with the
// multi-stream switch on event 22 is ignored and event 34 fills the 24 slots.
TEST_F(SessionStatsTest, VideoRealTimeRecordsFillTheirLayout)
{
    CMediaVideoCodec &dec = s_->GetVideoParamsPtr()->m_Decoder;
    dec.m_uiPayloadType = 96;
    for (uint32_t pt : {0u, 96u}) {
        s_->SessionSaveVideoRTParam(VideoRT(pt).data());
        EXPECT_EQ(dec.m_uiFrameWidth, 0u) << pt;
    }
    s_->SessionSaveVideoRTParam(VideoRT(97).data());
    EXPECT_EQ(dec.m_uiPayloadType, 97u);
    EXPECT_EQ(dec.m_usProfile, 77u);
    EXPECT_EQ(static_cast<uint32_t>(dec.m_enProtocol), 2u);
    EXPECT_EQ(dec.m_uiFrameWidth, 1280u);
    EXPECT_EQ(dec.m_uiFrameHeight, 720u);
    EXPECT_EQ(dec.m_uiFrameRate, 25u);

    tagMEDIA_REALTIME_INFO info;
    memset(&info, 0xEE, sizeof(info));
    s_->GetRealTimeInfo(&info);
    const size_t send = 1944, recv = 2916;
    EXPECT_EQ(TextAt(&info, send + 12, 32), std::string(31, 'E'));
    EXPECT_EQ(TextAt(&info, send + 44, 4), "ENC");
    EXPECT_EQ(TextAt(&info, recv + 12, 32), std::string(31, 'D'));
    EXPECT_EQ(TextAt(&info, recv + 44, 4), "DEC");
    for (size_t i = 0; i < 7; ++i) {  // record bytes 36..63 at 48..72
        EXPECT_EQ(At(&info, send + 48 + 4 * i), 1036u + 4 * i);
    }
    EXPECT_EQ(At(&info, send + 76), 0u);
    const size_t recvFrom[] = {108, 112, 116, 120, 128, 132, 136, 124, 192};
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(At(&info, recv + 48 + 4 * i), 1000u + recvFrom[i])
            << "record byte " << recvFrom[i];
    }

    // Multi-stream: event 22 ignored, event 34 by slot.
    s_->GetVideoParamsPtr()->m_Encoder.m_uiExt4 = 1;
    s_->SessionSaveVideoRTParam(VideoRT(98, 50000).data());
    EXPECT_EQ(dec.m_uiPayloadType, 97u);
    std::vector<uint8_t> svc;
    for (uint32_t k = 0; k < 24; ++k) {
        std::vector<uint8_t> slot = VideoRT(0, 10000 * k);
        svc.insert(svc.end(), slot.begin(), slot.end());
    }
    s_->SessionSaveSvcVideoRTParam(svc.data());
    tagMediaSvcStatSlot kept;
    memcpy(&kept, s_->GetVideoParamsPtr()->m_aucSvcStatistic[0], sizeof(kept));
    EXPECT_EQ(std::string(kept.acSendProfile), "ENC");
    EXPECT_EQ(std::string(kept.acRecvFrameSize), std::string(31, 'D'));
    memset(&info, 0xEE, sizeof(info));
    s_->GetRealTimeInfo(&info);
    for (uint32_t k : {0u, 23u}) {
        const size_t sendSlot = send + 12 + 40 * k, recvSlot = recv + 12 + 40 * k;
        const uint32_t base = 1000 + 10000 * k;
        EXPECT_EQ(At(&info, sendSlot), base + 156);  // word 39
        for (size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(At(&info, sendSlot + 4 + 4 * i), base + 36 + 4 * i);
        }
        EXPECT_EQ(At(&info, sendSlot + 32), 0u);
        const size_t recvWords[] = {40, 27, 28, 29, 30, 32, 33, 34, 31, 48};
        for (size_t i = 0; i < 10; ++i) {
            EXPECT_EQ(At(&info, recvSlot + 4 * i), base + 4 * recvWords[i])
                << "word " << recvWords[i];
        }
    }
    // With the switch off again event 34 is ignored.
    s_->GetVideoParamsPtr()->m_Encoder.m_uiExt4 = 0;
    std::vector<uint8_t> other(4800, 0);
    s_->SessionSaveSvcVideoRTParam(other.data());
    memcpy(&kept, s_->GetVideoParamsPtr()->m_aucSvcStatistic[0], sizeof(kept));
    EXPECT_EQ(kept.Word(39), 1156u);

    // The data video's record keeps its own block and decoder.
    s_->SessionSaveSecondVideoRTParam(VideoRT(100).data());
    EXPECT_EQ(s_->GetDataParamsPtr()->m_Decoder.m_uiPayloadType, 100u);
    EXPECT_EQ(s_->GetDataParamsPtr()->m_RTInfo.m_auiTail[0], 0u);
    EXPECT_EQ(std::string(s_->GetDataParamsPtr()->m_RTInfo.m_acDecProfile), "DEC");
}

// TMMBR bandwidths: kinds 3 and 4 reach the main video, the others the data video.
TEST_F(SessionStatsTest, TmmbrKindsChooseTheVideo)
{
    const struct {
        uint32_t kind;
        bool main;
    } cases[] = {{3, true}, {4, true}, {0, false}, {5, false}};
    uint32_t bw = 100;
    for (const auto &c : cases) {
        ++bw;
        const uint32_t record[3] = {c.kind, 0, bw};
        s_->SessionSaveVideoTmmbrBandWidth(record);
        const CMediaVideoParams *p = c.main ? s_->GetVideoParamsPtr() : s_->GetDataParamsPtr();
        EXPECT_EQ(p->m_uiTmmbrBandWidth, bw) << c.kind;
        if (c.main) {
            uint32_t got = 0;
            EXPECT_EQ(s_->GetVideoTmmbrBuffer(&got), 0);
            EXPECT_EQ(got, bw);
        }
    }
    EXPECT_EQ(s_->GetVideoTmmbrBuffer(nullptr), 1);
}

// The channel information entries: H.263 reports RFC 2429 outside payload type 34; codec
// names are cut to 11 characters; the decoder payload types and the multi-stream rows.
TEST_F(SessionStatsTest, ChannelInformationEntries)
{
    const struct {
        uint32_t pt;
        uint32_t marker;
    } cases[] = {{96, 2429}, {34, 0xEEEEEEEE}};
    CMediaVideoParams &v = *s_->GetVideoParamsPtr();
    v.m_Decoder.m_usPtNum = 2;
    v.m_Decoder.m_ausPt[1] = 99;
    v.m_Decoder.m_uiExt4 = 1;
    v.m_Decoder.m_uiTable1Num = 9;  // more than the entry's 7 rows
    v.m_Decoder.m_astTable1[6].auiValue[3] = 4242;
    s_->GetAudioParamsPtr()->m_Encoder.m_strCodecName = "ABCDEFGHIJKLMNOP";
    for (const auto &c : cases) {
        v.m_Encoder.m_enProtocol = VIDEO_PROTOCOL_H263;
        v.m_Encoder.m_uiPayloadType = c.pt;
        tagMEDIA_CHAN_INFO info;
        memset(&info, 0xEE, sizeof(info));
        EXPECT_EQ(s_->GetChannelInfo(&info), 0);
        EXPECT_EQ(At(&info, 2048 + 812), c.marker) << c.pt;
        EXPECT_EQ(At(&info, 2048 + 40), c.pt);
        EXPECT_EQ(At(&info, 2048 + 4), 1u);
        EXPECT_EQ(At(&info, 3072 + 4), 0u);
        EXPECT_EQ(TextAt(&info, 52, 12), "ABCDEFGHIJK");
        EXPECT_EQ(At(&info, 1024 + 4), 0u);
        EXPECT_EQ(At<uint16_t>(&info, 3072 + 632), 2u);
        EXPECT_EQ(At<uint16_t>(&info, 3072 + 200 + 24 + 4), 99u);
        EXPECT_EQ(At(&info, 3072 + 844), 9u);
        EXPECT_EQ(At(&info, 3072 + 848 + 6 * 16 + 12), 4242u);
        EXPECT_EQ(At(&info, 3072 + 960), 0u);
        EXPECT_EQ(At(&info, 4096), 0xEEEEEEEEu);  // the further entries are not written
    }
}

// The settings: preview bits, mixing before the channel, TMMBR for video with a bandwidth
// only, the local address to the media that are open (masked in the log).
TEST_F(SessionStatsTest, SettingsReachTheMediaThatAreOpen)
{
    s_->SetPreviewType(5);
    EXPECT_EQ(s_->m_uiAudioPreviewState, 2u);
    EXPECT_EQ(s_->m_uiVideoPreviewState, 1u);
    EXPECT_EQ(s_->m_uiDataPreviewState, 2u);

    // Mixing asked for before the channel exists is kept for its open.
    EXPECT_EQ(s_->SetMixingAudio(1), -1);
    EXPECT_EQ(s_->GetMixingAudio(), 1u);
    svcprobe::SetOutput("MMAOpenChannel", 0, 0, Bytes(kAudioHandle));
    CMediaAudioTrans &t = s_->GetAudioParamsPtr()->m_Trans;
    t.m_LocalAddr.m_strIp = "127.0.0.1";
    t.m_LocalAddr.m_usRtpPort = 5000;
    t.m_RemoteAddr.m_strIp = "127.0.0.2";
    t.m_RemoteAddr.m_usRtpPort = 6000;
    s_->SetAudioTransOption(MEDIA_DIR_BOTH);
    ASSERT_EQ(s_->OpenAudio(0x30003), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMASetMixing", 1));
    EXPECT_EQ(svcprobe::CallsOf("MMASetMixing")[0].Arg<uint32_t>(1), 1u);
    EXPECT_EQ(s_->CloseAudio(0x30003), 0);
    svcprobe::Reset();

    const struct {
        _MEDIA_CHANNEL_TYPE_E type;
        uint32_t bandwidth;
        void *handle;
        int result;
        size_t posts;
    } tmmbr[] = {
        {MEDIA_CHANNEL_DATA, 500, kVideoHandle, 0, 0},
        {MEDIA_CHANNEL_VIDEO, 0, kVideoHandle, 0, 0},
        {MEDIA_CHANNEL_VIDEO, 500, nullptr, 1, 0},
        {MEDIA_CHANNEL_VIDEO, 500, kVideoHandle, 0, 1},
    };
    for (const auto &c : tmmbr) {
        PostLog::Get().Clear();
        s_->SetVideoHandle(c.handle);
        EXPECT_EQ(s_->SetTmmbr(c.type, c.bandwidth), c.result);
        EXPECT_EQ(PostsOf(&CVideo::vidSetTmmbr), c.posts);
    }

    // Only video open: only the video channel moves; both open: audio first.
    mediatest::LogCapture log;
    const char addr[] = "127.0.0.3";
    EXPECT_EQ(s_->UpdateLocalAddr(addr, sizeof(addr) - 1), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMVUpdateLocalAddr", 1));
    EXPECT_TRUE(svcprobe::CallsOf("MMAUpdateLocalAddr").empty());
    s_->SetAudioHandle(kAudioHandle);
    EXPECT_EQ(s_->UpdateLocalAddr(addr, sizeof(addr) - 1), 0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMVUpdateLocalAddr", 2));
    ASSERT_TRUE(svcprobe::WaitCalls("MMAUpdateLocalAddr", 1));
    EXPECT_EQ(log.With("localAddr:").size(), 2u);
    EXPECT_TRUE(log.With("127.0.0.3").empty()) << log.Dump();
    s_->SetAudioHandle(nullptr);
    s_->SetVideoHandle(nullptr);
}

// Saves on two event threads, end-of-call queries on a third, the host's queries and a
// channel update on this one: every copy and every read under the session's mutex.
TEST_F(SessionStatsTest, SavesQueriesAndUpdatesRunTogether)
{
    std::thread audio([&] {
        std::vector<uint8_t> net = NetInfo(9, 64, 20);
        std::vector<uint32_t> qos(49, 1);
        qos[47] = 2;
        float mos = 3.0f;
        std::vector<uint8_t> codec(36, 'c');
        for (int i = 0; i < 200; ++i) {
            s_->SessionSaveNetParam(net.data());
            s_->SessionSaveMosParam(&mos);
            s_->SessionSaveCodecParam(codec.data());
            s_->SessionSaveQosInfoParam(qos.data());
        }
    });
    std::thread video([&] {
        std::vector<uint8_t> rt = VideoRT(97);
        std::vector<uint8_t> svc(4800, 1);
        const uint32_t tmmbr[3] = {3, 0, 700};
        for (int i = 0; i < 200; ++i) {
            s_->SessionSaveVideoRTParam(rt.data());
            s_->SessionSaveSvcVideoRTParam(svc.data());
            s_->SessionSaveVideoTmmbrBandWidth(tmmbr);
        }
    });
    std::thread endCall([&] {
        for (int i = 0; i < 200; ++i) {
            float f[2];
            uint32_t p[19], block[11], need;
            s_->SessionGetQosParamByEndcall(f[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8],
                                            p[9], f[1], p[11], p[12], p[13], p[14], p[15], p[16],
                                            block, p[18]);
            s_->SessionCheckQosNotifyByEndcall(f[0], p[1], p[2], p[3], p[4], p[5], p[6], &need);
        }
    });
    tagMEDIA_CHAN_PARAMS chan;
    memset(&chan, 0, sizeof(chan));
    chan.enMediaDir = MEDIA_DIR_BOTH;
    chan.stAudio.enProtocolType = AUDIO_PROTOCOL_G722;
    chan.bandwidth = 64;
    for (int i = 0; i < 100; ++i) {
        tagMEDIA_REALTIME_INFO rt;
        tagMEDIA_CHAN_INFO ci;
        s_->GetRealTimeInfo(&rt);
        s_->GetChannelInfo(&ci);
        (void)s_->UpdateAudioChannel(&chan);
    }
    audio.join();
    video.join();
    endCall.join();
    EXPECT_EQ(s_->m_ulQosNum, 200u);
}

}  // namespace
