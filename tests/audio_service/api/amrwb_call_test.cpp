// An AMR-WB call leg through the service, the engine and the codec plug-in, both ways, with
// outside coders at the far end: the far end sends vo-amrwbenc's frames and the speaker plays
// what opencore-amrwb decodes of them; what the service sends is the plug-in's coding of the
// microphone, one bandwidth-efficient frame a packet, and opencore-amrwb decodes it to what the
// plug-in's decode slot gives.
#include <opencore-amrwb/dec_if.h>
#include <vo-amrwbenc/enc_if.h>

#include "channel_fixture.h"
#include "zev_amrwb.h"

namespace audiotest {
namespace {

using Bytes = std::vector<uint8_t>;

// Bits sent per frame type: nine speech modes, SID, four invalid types, speech lost, no data.
constexpr int kBits[16] = {132, 177, 253, 285, 317, 365, 397, 461, 477, 40, 0, 0, 0, 0, 0, 0};

// Copies n bits, most significant first, from bit `from` of src to bit `to` of dst.
void CopyBits(const uint8_t *src, size_t from, uint8_t *dst, size_t to, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const size_t s = from + i, d = to + i;
        if (((src[s / 8] >> (7 - s % 8)) & 1) != 0) {
            dst[d / 8] |= static_cast<uint8_t>(0x80 >> (d % 8));
        }
    }
}

// A storage frame (byte 0: frame type and quality, then the frame's bits in the order of
// significance) as a one-frame bandwidth-efficient payload: CMR 15, the ToC entry with F 0, the
// bits, zero padding.
Bytes StorageToPayload(const Bytes &s)
{
    const int ft = (s[0] >> 3) & 15;
    Bytes p((4 + 6 + kBits[ft] + 7) / 8, 0);
    p[0] = 0xF0;
    CopyBits(s.data(), 1, p.data(), 5, 5);  // FT and Q
    CopyBits(s.data(), 8, p.data(), 10, static_cast<size_t>(kBits[ft]));
    return p;
}

// The inverse for a one-frame payload; empty when it is not one.
Bytes PayloadToStorage(const Bytes &p)
{
    if (p.size() < 2 || (p[0] & 0x08) != 0) {
        return {};  // F set: more frames follow
    }
    const int ft = ((p[0] & 0x07) << 1) | (p[1] >> 7);
    if ((10 + kBits[ft] + 7) / 8 != static_cast<int>(p.size())) {
        return {};
    }
    Bytes s(1 + (kBits[ft] + 7) / 8, 0);
    CopyBits(p.data(), 5, s.data(), 1, 5);
    CopyBits(p.data(), 10, s.data(), 8, static_cast<size_t>(kBits[ft]));
    return s;
}

// opencore-amrwb's samples for storage frames.
Pcm OpencoreDecode(const std::vector<Bytes> &frames)
{
    void *dec = D_IF_init();
    Pcm out;
    for (const Bytes &f : frames) {
        Bytes padded = f;
        padded.resize(64, 0);
        int16_t pcm[320];
        D_IF_decode(dec, padded.data(), pcm, 0);
        out.insert(out.end(), pcm, pcm + 320);
    }
    D_IF_exit(dec);
    return out;
}

tagMMACODEC AmrWb()
{
    tagMMACODEC c;
    memset(&c, 0, sizeof(c));
    snprintf(c.acCodecName, sizeof(c.acCodecName), "AMR-WB");
    c.uiPayloadType = 110;
    c.uiSampleRate = 16;
    c.uiBandWidth = 0;  // the codec's default, 23.85 kbit/s
    c.uiPacketTime = 20;
    c.ui2833Pt = 255;
    return c;
}

// The plug-in's own instances, reached through the entry that the service exports.
struct Plugin {
    const _ZEV_CODEC_FUNCS_STRU *t = nullptr;
    void *enc = nullptr;
    void *dec = nullptr;
    Plugin()
    {
        ZEV_AMRWB_GetAddr(&t);
        _ZEV_CODEC_INFO_STRU info;
        memset(&info, 0, sizeof(info));
        t->pfnGetCodecInfo(&info);
        info.iEncPayloadFormat = info.iDecPayloadFormat = 0;
        EXPECT_EQ(t->pfnCreateEncoder(&enc), 0);
        EXPECT_EQ(t->pfnCreateDecoder(&dec), 0);
        EXPECT_EQ(t->pfnEncoderControl(enc, 2, &info), 0);
        EXPECT_EQ(t->pfnDecoderControl(dec, 2, &info), 0);
    }
    ~Plugin()
    {
        t->pfnDestroyEncoder(enc);
        t->pfnDestroyDecoder(dec);
    }
    // One frame of 320 samples, packed alone.
    Bytes Payload(const int16_t *pcm)
    {
        uint8_t frame[64], payload[128];
        _ZEV_CODEC_ENCODE_IO_STRU io = {pcm, 320, 0, 0, 0, frame, 0, 0};
        EXPECT_EQ(t->pfnEncode(enc, &io), 0);
        _ZEV_CODEC_FRAME_ITEM_STRU item = {io.iCodecFrameType, frame, io.iOutLen, io.iBitRate};
        int32_t len = 0;
        EXPECT_EQ(t->pfnPackFrames(enc, &item, 1, payload, &len), 0);
        return Bytes(payload, payload + len);
    }
    // The samples of a received payload's frames.
    Pcm Decode(const Bytes &payload)
    {
        uint8_t area[1024];
        _ZEV_CODEC_FRAME_ITEM_STRU items[12];
        int32_t n = 0;
        Pcm out;
        EXPECT_EQ(t->pfnSplitPayload(dec, payload.data(), static_cast<int32_t>(payload.size()),
                                     area, items, &n),
                  0);
        for (int32_t k = 0; k < n; ++k) {
            int16_t pcm[320];
            _ZEV_CODEC_DECODE_IO_STRU io = {
                pcm, 0, 0, items[k].iFrameType, items[k].pucData, items[k].iLen, items[k].iBitRate};
            EXPECT_EQ(t->pfnDecode(dec, &io, 0), 0);
            out.insert(out.end(), pcm, pcm + 320);
        }
        return out;
    }
};

TEST_F(ChannelTest, AmrWbBothWaysWithOutsideCoders)
{
    Pcm mic = audiopeer::Tones(3000);
    for (int16_t &s : mic) {
        s = static_cast<int16_t>(s / 4);
    }
    std::string micPath = dir_ / "mic.wav";
    std::string spkPath = dir_ / "speaker.wav";
    audiopeer::WriteWav(micPath, mic, 16000);
    ASSERT_NO_FATAL_FAILURE(Start(micPath, spkPath));
    tagMMAOPENPARAMS p = Params();
    p.stEncoder = AmrWb();
    p.stDecoder = AmrWb();
    ASSERT_EQ(MMAOpen(hMma_, &p, kBoth), 0u);
    ZEV_SIM_CHANNEL_STATE s = State();
    ASSERT_STREQ(s.stSendCodec.cCodecName, "AMR-WB");
    ASSERT_STREQ(s.stRecvCodec.cCodecName, "AMR-WB");
    tagMMASTREAMINFO info = {1, kSsrc};
    ASSERT_EQ(MMAStart(hMma_, kBoth, &info), 0u);

    // The far end: vo-amrwbenc at 23.85 kbit/s, one frame a packet.
    Pcm far = audiopeer::Tones(1200);
    for (int16_t &v : far) {
        v = static_cast<int16_t>(v / 4);
    }
    std::vector<Bytes> farFrames;
    void *voenc = E_IF_init();
    for (size_t at = 0; at + 320 <= far.size(); at += 320) {
        uint8_t buf[64];
        const int n = E_IF_encode(voenc, 8, &far[at], buf, 0);
        farFrames.emplace_back(buf, buf + n);
    }
    E_IF_exit(voenc);
    std::vector<Bytes> farPayloads;
    for (const Bytes &f : farFrames) {
        farPayloads.push_back(StorageToPayload(f));
    }
    peer_->SendPayloads(farPayloads, 110, 0x77, 320);
    ASSERT_TRUE(peer_->WaitFor(60, false, 5000));
    StopCloseAndExit(kBoth);

    // What the service sent: one stream in order, 320 samples a packet, each payload the
    // plug-in's coding of the next 20 ms of the microphone.
    std::vector<Arrival> rtp = Rtp();
    ASSERT_GE(rtp.size(), 60u);
    ASSERT_TRUE(ExpectOneStream(rtp, 110, 320));
    Plugin ours;
    std::vector<Bytes> sentFrames;
    Pcm oursDecoded;
    for (size_t i = 0; i < rtp.size(); ++i) {
        const Bytes payload(rtp[i].clear.begin() + 12, rtp[i].clear.end());
        if (i * 320 + 320 <= mic.size()) {
            EXPECT_EQ(payload, ours.Payload(&mic[i * 320])) << "packet " << i;
        }
        Bytes storage = PayloadToStorage(payload);
        ASSERT_FALSE(storage.empty()) << "packet " << i << " is not one frame";
        EXPECT_EQ((storage[0] >> 3) & 15, 8) << "packet " << i;
        sentFrames.push_back(storage);
        Pcm d = ours.Decode(payload);
        oursDecoded.insert(oursDecoded.end(), d.begin(), d.end());
    }
    // An outside decoder reads the stream as the plug-in's decode slot does.
    EXPECT_TRUE(OpencoreDecode(sentFrames) == oursDecoded);

    // What the speaker played: the far end's frames as opencore-amrwb decodes them, from the
    // frame the playout began with.
    Pcm speaker;
    ASSERT_TRUE(audiopeer::ReadWav(spkPath, &speaker));
    ExpectSpeakerHolds(
        speaker,
        [&](uint32_t first) {
            return OpencoreDecode(std::vector<Bytes>(
                farFrames.begin() + std::min<long>(first, static_cast<long>(farFrames.size())),
                farFrames.end()));
        },
        dir_.Path());
    EXPECT_TRUE(ChannelThreadsGone());
}

}  // namespace
}  // namespace audiotest
