// The media API's host records, filled field by field by name with distinct values and
// written out byte for byte; layout/read_records.py reads every value back with Python's
// struct at the offset the records' tables give (the field lists of record_layout.py), and
// fails when a field of those tables was left out here.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "media_service_types.h"
#include "mmv_records.h"
#include "nuv_test_files.h"

// The sessions copy a stream's decoder entries into the video parameters' lists, which are as
// long as the video service's.
static_assert(MEDIA_DEC_PT_NUM == MMV_CODEC_PT_NUM, "decoder payload-type entries");

namespace {

const std::string kReader = std::string(RECORD_LAYOUT_DIR) + "/read_records.py";

std::string Hex(const void *data, size_t size)
{
    std::string out;
    char buf[3];
    for (size_t i = 0; i < size; ++i) {
        snprintf(buf, sizeof(buf), "%02x", static_cast<const unsigned char *>(data)[i]);
        out += buf;
    }
    return out;
}

// Sets fields to values no other field of the run gets and notes "path kind value" for each;
// End writes the record's bytes and the notes.
class Filler {
public:
    Filler() : out_("pointer " + std::to_string(sizeof(void *)) + "\n") {}

    template <typename T>
    void Put(const char *member, T *field)
    {
        const std::string path = prefix_ + member;
        ++n_;
        if constexpr (std::is_array_v<T>) {
            auto *bytes = reinterpret_cast<unsigned char *>(field);
            for (size_t i = 0; i < sizeof(T); ++i) {
                bytes[i] = static_cast<unsigned char>((n_ * 2654435761u + i * 40503u) >> 11);
            }
            notes_ += "field " + path + " bytes " + Hex(field, sizeof(T)) + "\n";
        } else if constexpr (std::is_floating_point_v<T>) {
            *field = static_cast<T>(n_) + 0.25f;
            notes_ += "field " + path + " float " + std::to_string(*field) + "\n";
        } else if constexpr (std::is_pointer_v<T>) {
            *field = reinterpret_cast<T>(static_cast<uintptr_t>(Value()));
            notes_ += "field " + path + " int " +
                      std::to_string(reinterpret_cast<uintptr_t>(*field)) + "\n";
        } else {
            *field = static_cast<T>(Value());
            notes_ +=
                "field " + path + " int " + std::to_string(static_cast<uint64_t>(*field)) + "\n";
        }
    }

    // The fields put while it lives belong to the named part (a member or an array element).
    class Part {
    public:
        Part(Filler &f, const std::string &name, int index = -1) : f_(f), saved_(f.prefix_)
        {
            f.prefix_ += name + (index < 0 ? "" : "[" + std::to_string(index) + "]") + ".";
        }
        ~Part() { f_.prefix_ = saved_; }
        Part(const Part &) = delete;
        Part &operator=(const Part &) = delete;

    private:
        Filler &f_;
        std::string saved_;
    };

    template <typename Rec>
    void End(const char *name, const Rec &rec)
    {
        out_ += std::string("record ") + name + " " + Hex(&rec, sizeof(rec)) + "\n" + notes_;
        notes_.clear();
    }

    const std::string &Out() const { return out_; }

private:
    uint64_t Value() const { return 0x0102030405060708ull + n_ * 0x9E3779B97F4A7C15ull; }

    uint64_t n_ = 0;
    std::string prefix_;
    std::string notes_;
    std::string out_;
};

#define PUT(f, rec, member) (f).Put(#member, &(rec).member)

void FillAddr(Filler &f, const char *name, _MEDIA_NET_ADDR_S *a)
{
    Filler::Part part(f, name);
    PUT(f, *a, enAddrType);
    f.Put("unAddrIP", &a->unAddrIP.addrIpV6);
    PUT(f, *a, uiAddrExt);
    PUT(f, *a, usRtpPort);
    PUT(f, *a, usRtcpPort);
}

void FillDecPt(Filler &f, tagMEDIA_VIDEO_DEC_PT (&entries)[MEDIA_DEC_PT_NUM])
{
    for (int k = 0; k < MEDIA_DEC_PT_NUM; ++k) {
        Filler::Part part(f, "astDecPt", k);
        tagMEDIA_VIDEO_DEC_PT &e = entries[k];
        PUT(f, e, uiCodecType);
        PUT(f, e, usPayloadType);
        PUT(f, e, usProfile);
        PUT(f, e, uiReserved);
        PUT(f, e, uiParam1);
        PUT(f, e, uiParam2);
        PUT(f, e, uiParam3);
    }
}

// The fields that the audio parts of the channel and the stream records share.
template <typename Audio>
void FillAudioCodec(Filler &f, Audio &a)
{
    PUT(f, a, enProtocolType);
    PUT(f, a, ulPayloadType);
    PUT(f, a, ulPacketTime);
    PUT(f, a, ulSampleRate);
    PUT(f, a, uiCodecParam);
    FillAddr(f, "stRemoteAddr", &a.stRemoteAddr);
    PUT(f, a, bRedundancy);
    PUT(f, a, uiRedundancyPT);
    PUT(f, a, uiRedundantLevel);
    PUT(f, a, enBrMode);
    PUT(f, a, bFormatType);
    PUT(f, a, ulConfig2);
    PUT(f, a, aucConfig2);
    PUT(f, a, bMuxConfigPresent);
    PUT(f, a, ulStreamMuxConfig);
    PUT(f, a, aucStreamMuxConfig);
}

// The fields that the video part of the stream record and the video channel information share.
template <typename Video>
void FillVideoCodec(Filler &f, Video &v)
{
    PUT(f, v, enProtocolType);
    PUT(f, v, ulPayloadType);
    PUT(f, v, ucProfile);
    PUT(f, v, uiWidth);
    PUT(f, v, uiHeight);
    PUT(f, v, uiMinBitRate);
    PUT(f, v, uiMaxBitRate);
    PUT(f, v, uiFrameRate);
    PUT(f, v, uiFrameRateMode);
    FillAddr(f, "stRemoteAddr", &v.stRemoteAddr);
    FillDecPt(f, v.astDecPt);
    PUT(f, v, usDecPtNum);
    PUT(f, v, uiSvcSwitch);
    PUT(f, v, bTmmbrEnabled);
}

// The figures that a one-stream video entry and a multi-stream slot share.
template <typename Figures>
void FillFigures(Filler &f, Figures &s)
{
    PUT(f, s, uiWidth);
    PUT(f, s, uiHeight);
    PUT(f, s, uiFrameRate);
    PUT(f, s, uiBitRate);
    PUT(f, s, uiLossRate);
    PUT(f, s, uiDelay);
    PUT(f, s, uiJitter);
    PUT(f, s, uiReserved1);
    PUT(f, s, uiReserved2);
}

void FillChan(Filler &f, tagMEDIA_CHAN_PARAMS *c)
{
    PUT(f, *c, enMediaType);
    PUT(f, *c, enMediaDir);
    PUT(f, *c, bSecs);
    PUT(f, *c, bSrtp);
    PUT(f, *c, bandwidth);
    Filler::Part part(f, "stAudio");
    tagMEDIA_AUDIO_CHAN_PARAMS &a = c->stAudio;
    FillAudioCodec(f, a);
    PUT(f, a, acCodecName);
    FillAddr(f, "stLocalAddr", &a.stLocalAddr);
    FillAddr(f, "stZOBQClientAddr", &a.stZOBQClientAddr);
    PUT(f, a, bUse2833);
    PUT(f, a, ui2833PTValue);
    PUT(f, a, bIsPositiveSeq);
    PUT(f, a, uiNetAteSwitch);
    PUT(f, a, uiTunnelA);
    PUT(f, a, uiTunnelB);
    PUT(f, a, usRtpTimeStampFormat);
}

void FillStreamHead(Filler &f, tagMEDIA_STREAM_PARAMS *s)
{
    PUT(f, *s, enMediaType);
    PUT(f, *s, bSrtp);
    PUT(f, *s, bPreview);
    PUT(f, *s, bandwidth);
}

void FillAudioStream(Filler &f, tagMEDIA_STREAM_PARAMS *s)
{
    FillStreamHead(f, s);
    Filler::Part part(f, "stAudio");
    tagMEDIA_AUDIO_STREAM_PARAMS &a = s->stAudio;
    FillAudioCodec(f, a);
    PUT(f, a, uiSsrcSendStart);
    PUT(f, a, uiSsrcSendEnd);
}

void FillVideoStream(Filler &f, tagMEDIA_STREAM_PARAMS *s)
{
    FillStreamHead(f, s);
    Filler::Part part(f, "stVideo");
    tagMEDIA_VIDEO_STREAM_PARAMS &v = s->stVideo;
    FillVideoCodec(f, v);
    PUT(f, v, ucPacketMode);
    PUT(f, v, uiCaptureRotation);
    PUT(f, v, uiEncParam);
    PUT(f, v, uiRtpHdrExtId);
    PUT(f, v, uiSsrcSendStart);
    PUT(f, v, uiSsrcSendEnd);
}

void FillVideoChanInfo(Filler &f, const char *name, tagMEDIA_VIDEO_CHAN_INFO *v)
{
    Filler::Part part(f, name);
    PUT(f, *v, enMediaType);
    PUT(f, *v, enMediaDir);
    PUT(f, *v, bSrtp);
    PUT(f, *v, bandwidth);
    PUT(f, *v, uiSrtpBitRate);
    FillVideoCodec(f, *v);
    PUT(f, *v, usLevel);
    PUT(f, *v, bUseRtcpFir);
    PUT(f, *v, bUseRtcpPli);
    PUT(f, *v, bSupportNack);
    FillAddr(f, "stLocalAddr", &v->stLocalAddr);
    PUT(f, *v, uiTable2Num);
    PUT(f, *v, aucTable2);
    PUT(f, *v, uiPacketMode);
    PUT(f, *v, uiH263Format);
    PUT(f, *v, uiReserved9);
    PUT(f, *v, uiTable1Num);
    PUT(f, *v, auiTable1);
    PUT(f, *v, uiBweSwitch1);
    PUT(f, *v, uiBweSwitch2);
}

void FillRealTimeAudio(Filler &f, const char *name, tagMEDIA_REALTIME_AUDIO *a)
{
    Filler::Part part(f, name);
    PUT(f, *a, auiStat);
    PUT(f, *a, fMos);
}

void FillRealTimeStream(Filler &f, const char *name, tagMEDIA_REALTIME_VIDEO *v)
{
    Filler::Part part(f, name);
    Filler::Part stream(f, "stStream");
    tagMEDIA_REALTIME_STREAM &s = v->stStream;
    PUT(f, s, acFrameSize);
    PUT(f, s, acProfile);
    FillFigures(f, s);
}

void FillRealTimeSlots(Filler &f, const char *name, tagMEDIA_REALTIME_VIDEO *v)
{
    Filler::Part part(f, name);
    for (int k = 0; k < MEDIA_SVC_STREAM_NUM; ++k) {
        Filler::Part slot(f, "astSlot", k);
        tagMEDIA_REALTIME_SLOT &s = v->astSlot[k];
        PUT(f, s, uiSsrc);
        FillFigures(f, s);
    }
}

void FillStatisticEntry(Filler &f, const char *name, int index, _SessVideoStatisticEntry *e)
{
    Filler::Part part(f, name, index);
    PUT(f, *e, acEncCodecName);
    PUT(f, *e, acDecCodecName);
    PUT(f, *e, acSendFrameSize);
    PUT(f, *e, acRecvFrameSize);
    PUT(f, *e, uiSendFrameRate);
    PUT(f, *e, uiRecvFrameRate);
    PUT(f, *e, uiSendBitRate);
    PUT(f, *e, uiRecvBitRate);
    PUT(f, *e, acSendProfile);
    PUT(f, *e, acRecvProfile);
    PUT(f, *e, uiSendLossRate);
    PUT(f, *e, uiSendDelay);
    PUT(f, *e, uiSendJitter);
    PUT(f, *e, uiRecvLossRate);
    PUT(f, *e, uiRecvDelay);
    PUT(f, *e, uiRecvJitter);
    PUT(f, *e, bEncrypted);
    PUT(f, *e, uiSsrc);
    PUT(f, *e, uiSendHeight);
    PUT(f, *e, uiSendWidth);
    PUT(f, *e, uiRecvHeight);
    PUT(f, *e, uiRecvWidth);
    PUT(f, *e, aullChr);
}

// Every host record once (the records with alternative parts once per part), filled.
std::string FilledRecords()
{
    Filler f;

    tagMEDIA_CHAN_PARAMS chan{};
    FillChan(f, &chan);
    f.End("tagMEDIA_CHAN_PARAMS", chan);

    tagMEDIA_STREAM_PARAMS audioStream{};
    FillAudioStream(f, &audioStream);
    f.End("tagMEDIA_STREAM_PARAMS", audioStream);
    tagMEDIA_STREAM_PARAMS videoStream{};
    FillVideoStream(f, &videoStream);
    f.End("tagMEDIA_STREAM_PARAMS", videoStream);

    tagMEDIA_S_UP_AUDIO_STREAM_INFO upAudio{};
    PUT(f, upAudio, uiStreamNum);
    PUT(f, upAudio, uiSsrc);
    f.End("tagMEDIA_S_UP_AUDIO_STREAM_INFO", upAudio);

    tagMEDIA_S_UP_STREAM_INFO up{};
    PUT(f, up, acSeqNo);
    PUT(f, up, ulNum);
    for (int k = 0; k < MEDIA_UP_STREAM_NUM; ++k) {
        Filler::Part row(f, "astRow", k);
        PUT(f, up.astRow[k], ulSsrc);
        PUT(f, up.astRow[k], usHeight);
        PUT(f, up.astRow[k], usWidth);
        PUT(f, up.astRow[k], usBandWidth);
        PUT(f, up.astRow[k], usStatus);
    }
    f.End("tagMEDIA_S_UP_STREAM_INFO", up);

    tagMEDIA_S_SVC_STREAM svc{};
    PUT(f, svc, enDir);
    PUT(f, svc, enMediaType);
    PUT(f, svc, pStreamInfo);
    f.End("tagMEDIA_S_SVC_STREAM", svc);

    _MEDIA_CRYPTO_PARAMS crypto{};
    PUT(f, crypto, enCryptoType);
    PUT(f, crypto, uiCryptoSuite);
    PUT(f, crypto, aucKey);
    PUT(f, crypto, uiKeyLen);
    PUT(f, crypto, uiMkiLen);
    PUT(f, crypto, uiMkiValue);
    f.End("_MEDIA_CRYPTO_PARAMS", crypto);

    tagMEDIA_CHAN_INFO info{};
    {
        Filler::Part part(f, "stAudioSend");
        FillChan(f, &info.stAudioSend);
    }
    {
        Filler::Part part(f, "stAudioRecv");
        FillChan(f, &info.stAudioRecv);
    }
    FillVideoChanInfo(f, "stVideoSend", &info.stVideoSend);
    FillVideoChanInfo(f, "stVideoRecv", &info.stVideoRecv);
    PUT(f, info, aucReserved);
    f.End("tagMEDIA_CHAN_INFO", info);

    tagMEDIA_REALTIME_INFO oneStream{};
    FillRealTimeAudio(f, "stAudioSend", &oneStream.stAudioSend);
    FillRealTimeAudio(f, "stAudioRecv", &oneStream.stAudioRecv);
    FillRealTimeStream(f, "stVideoSend", &oneStream.stVideoSend);
    FillRealTimeStream(f, "stVideoRecv", &oneStream.stVideoRecv);
    PUT(f, oneStream, aucReserved);
    f.End("tagMEDIA_REALTIME_INFO", oneStream);
    tagMEDIA_REALTIME_INFO slots{};
    FillRealTimeSlots(f, "stVideoSend", &slots.stVideoSend);
    FillRealTimeSlots(f, "stVideoRecv", &slots.stVideoRecv);
    f.End("tagMEDIA_REALTIME_INFO", slots);

    _SessVideoStatistic stat{};
    FillStatisticEntry(f, "stMain", -1, &stat.stMain);
    FillStatisticEntry(f, "stData", -1, &stat.stData);
    for (int k = 0; k < MEDIA_SVC_STREAM_NUM; ++k) {
        FillStatisticEntry(f, "astSvc", k, &stat.astSvc[k]);
    }
    PUT(f, stat, acRemoteIp);
    PUT(f, stat, acDataRemoteIp);
    f.End("_SessVideoStatistic", stat);

    return f.Out();
}

TEST(HostRecords, EveryFieldIsReadBackAtItsTableOffset)
{
    nuvtest::ScratchDir dir;
    const std::string path = dir / "host_records.txt";
    nuvtest::WriteFile(path, FilledRecords());
    int status = -1;
    std::string out = nuvtest::RunCommand(
        std::string(NUV_PYTHON3) + " " + kReader + " " + path + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
}

}  // namespace
