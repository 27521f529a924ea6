// The session's conversions: the codec table and the names back, direction and coder-state
// words, addresses and transports, codec copies and change checks. The host records come from
// session_records.py, which lays them out from the media API's offsets with Python's struct,
// and the same script reads back the address records our code filled.
#include <string.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>

#include "session_fixture.h"

#ifndef SESSION_RECORDS_PY
#error "SESSION_RECORDS_PY names the record script"
#endif

namespace {

using mediatest::kDbg;
using mediatest::kErr;
using mediatest::kInf;
using mediatest::kWar;
using sessiontest::SessionTest;

// The records of session_records.py, written once for the program.
class Records {
public:
    static Records &Get()
    {
        static Records r;
        return r;
    }
    template <class T>
    T Load(const std::string &name) const
    {
        const std::string raw = nuvtest::ReadFile(dir_ / (name + ".bin"));
        T rec;
        EXPECT_EQ(raw.size(), sizeof(rec)) << name;
        memset(&rec, 0, sizeof(rec));
        memcpy(&rec, raw.data(), std::min(raw.size(), sizeof(rec)));
        return rec;
    }
    // The script's reading of address records our code filled, one line each.
    std::vector<std::string> ReadBack(const std::vector<_MEDIA_NET_ADDR_S> &addrs) const
    {
        std::string files;
        for (size_t i = 0; i < addrs.size(); ++i) {
            const std::string path = dir_ / ("out" + std::to_string(i) + ".bin");
            nuvtest::WriteFile(
                path, std::string(reinterpret_cast<const char *>(&addrs[i]), sizeof(addrs[i])));
            files += " " + path;
        }
        int status = -1;
        std::istringstream out(nuvtest::RunCommand(
            std::string(NUV_PYTHON3) + " " + SESSION_RECORDS_PY + " read" + files, &status));
        EXPECT_EQ(status, 0);
        std::vector<std::string> lines;
        for (std::string line; std::getline(out, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    Records()
    {
        int status = -1;
        std::string out = nuvtest::RunCommand(
            std::string(NUV_PYTHON3) + " " + SESSION_RECORDS_PY + " write " + dir_.Path() + " 2>&1",
            &status);
        EXPECT_EQ(status, 0) << out;
    }
    nuvtest::ScratchDir dir_;
};

_MEDIA_NET_ADDR_S Addr(const std::string &name)
{
    return Records::Get().Load<_MEDIA_NET_ADDR_S>(name);
}

tagMEDIA_CHAN_PARAMS Chan(const std::string &name)
{
    return Records::Get().Load<tagMEDIA_CHAN_PARAMS>(name);
}

tagMEDIA_STREAM_PARAMS Stream(const std::string &name)
{
    return Records::Get().Load<tagMEDIA_STREAM_PARAMS>(name);
}

class SessionConvertTest : public SessionTest {
protected:
    CMediaSession s_;
};

TEST_F(SessionConvertTest, AudioCodecTableAndNamesBack)
{
    constexpr uint32_t kPt = 111, kRate = 99;
    struct Row {
        uint32_t type;
        const char *name;
        uint32_t pt, rate;
        uint32_t back;  // GetAudioProtoTypeByName of the name
    } const rows[] = {
        {0, "PCMU", 0, 8, 0},         {1, "PCMA", 8, 8, 1},
        {2, "G719", 88, 48, 2},       {3, "G722", 9, 16, 3},
        {4, "G722_1", kPt, kRate, 4}, {5, "AMR-WB", kPt, 16, 5},
        {6, "G7231", 4, 0, 6},        {7, "G728", 15, 8, 7},
        {8, "G729", 18, 8, 8},        {9, "G729", 18, 8, 8},
        {10, "AMR", kPt, 8, 10},      {11, "QZA_LD", kPt, kRate, 11},
        {12, "AAC_LD", kPt, 48, 12},  {13, "iLBC", kPt, 8, 13},
        {14, "opus", kPt, kRate, 14}, {15, "unchanged", kPt, kRate, 15},
    };
    mediatest::LogCapture log;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.type);
        uint32_t pt = kPt, rate = kRate;
        std::string name = "unchanged";
        s_.GetAudioCodecName_Pt_SampleRate(r.type, &pt, &rate, name);
        EXPECT_EQ(name, r.name);
        EXPECT_EQ(pt, r.pt);
        EXPECT_EQ(rate, r.rate);
        EXPECT_EQ(s_.GetAudioProtoTypeByName(name), r.back);
    }
    EXPECT_TRUE(log.Once("unknown audio protocol type!", kErr)) << "only for \"unchanged\"";
    struct Name {
        const char *name;
        uint32_t type;
    } const names[] = {{"G722_2", 5}, {"AMR-WB", 5}, {"iLBC", 13},
                       {"g729", 15},  {"", 15},      {"G729 ", 15}};
    for (const Name &n : names) {
        EXPECT_EQ(s_.GetAudioProtoTypeByName(n.name), n.type) << n.name;
    }

    struct Video {
        uint32_t type, format;
        const char *name;
        uint32_t pt;
    } const videos[] = {{0, 2429, "H264", kPt},
                        {1, 2429, "H263", kPt},
                        {1, 0, "H263", 34},
                        {2, 0, "H265", kPt},
                        {3, 0, "unchanged", kPt}};
    for (const Video &v : videos) {
        uint32_t pt = kPt;
        std::string name = "unchanged";
        s_.GetVideoCodecNameAndPt(v.type, &pt, v.format, name);
        EXPECT_EQ(name, v.name) << v.type;
        EXPECT_EQ(pt, v.pt) << v.type;
    }
}

TEST_F(SessionConvertTest, DirectionSwitchesAndCoderStates)
{
    struct Dir {
        uint32_t dir, channel, stream;
    } const dirs[] = {{0, 0x3, 0x30000}, {1, 0x30000, 0x3}, {2, 0x30003, 0}, {5, 0, 0}};
    for (const Dir &d : dirs) {
        uint32_t channel = 77, stream = 77;
        s_.ConvertAudioDirectionToSwitch(d.dir, channel);
        s_.ConvertAudioStreamDirectionToSwitch(d.dir, stream);
        EXPECT_EQ(channel, d.channel) << d.dir;
        EXPECT_EQ(stream, d.stream) << d.dir;
    }
    // Word A is m_uiReserved1, word B m_uiReserved2.
    struct State {
        bool stream;
        uint32_t dir, a, b;
    } const states[] = {{false, 0, 0, 1}, {false, 1, 1, 0}, {false, 2, 1, 1}, {false, 3, 0, 0},
                        {true, 0, 0, 1},  {true, 1, 1, 0},  {true, 2, 0, 0}};
    for (const State &st : states) {
        CMediaAudioParams p;
        if (st.stream) {
            s_.SetAudioCoderStateEx(st.dir, 1, &p);
        } else {
            s_.SetAudioCoderState(st.dir, 1, &p);
        }
        EXPECT_EQ(p.m_uiReserved1, st.a) << st.stream << " " << st.dir;
        EXPECT_EQ(p.m_uiReserved2, st.b) << st.stream << " " << st.dir;
    }
    mediatest::LogCapture log;
    s_.SetAudioCoderStateEx(1, 1, nullptr);
    EXPECT_TRUE(log.Once("enMediaDir=1", kInf));
    EXPECT_TRUE(log.Once("pAudioParams NULL !", kErr));

    struct Restart {
        uint32_t type, restart;
    } const restarts[] = {{0, 1}, {1, 0}, {2, 0}, {3, 0}};
    tagMEDIA_CHAN_PARAMS chan = Chan("chan_g729");
    for (const Restart &r : restarts) {
        chan.enMediaType = r.type;
        EXPECT_EQ(s_.IsNeedRestartChannel(&chan), r.restart) << r.type;
    }
    EXPECT_TRUE(log.Once("Audio restart channel always !", kDbg));
    EXPECT_TRUE(log.Once("MediaType not support, enMediaType : 3", kErr));
}

TEST_F(SessionConvertTest, AddressRulesOnHostRecords)
{
    struct Check {
        const char *name;
        uint32_t valid;
        const char *line;  // the error line of a refused record
    } const checks[] = {
        {"addr_v4", 1, nullptr},
        {"addr_v6", 1, nullptr},
        {"addr_v6_full", 1, nullptr},
        {"addr_v4_full", 1, nullptr},
        {"addr_v4_empty", 0, "enAddrType: IPV4, unAddrIP.addrIpV4 NULL !"},
        {"addr_v6_empty", 0, "enAddrType: IPV6, unAddrIP.addrIpV6 NULL !"},
        {"addr_type7", 0, "enAddrType not support, enAddrType : 7"},
    };
    for (const Check &c : checks) {
        mediatest::LogCapture log;
        _MEDIA_NET_ADDR_S a = Addr(c.name);
        EXPECT_EQ(s_.CheckIpAddrParam(&a), c.valid) << c.name;
        if (c.line != nullptr) {
            EXPECT_TRUE(log.Once(c.line, kErr)) << c.name;
        }
    }

    // Into the parameters: texts within their fields, the extra word with IPv6 only, both ports.
    struct In {
        const char *name;
        const char *text;
        uint32_t type, ext;
        uint16_t rtp, rtcp;
    } const ins[] = {
        {"addr_v4", "192.0.2.7", 2, 0xEE, 4000, 4001},
        {"addr_v6", "2001:db8::1", 23, 9, 6000, 6001},
        {"addr_v6_full", "2001:0db8:85a3:0000:0000:8a2e:0370:73345", 23, 0x41414141, 6002, 6003},
        {"addr_v4_full", "192.168.100.1001", 2, 0xEE, 4002, 4003},
        {"addr_type7", "kept", 2, 0xEE, 0, 0},
    };
    for (const In &in : ins) {
        CMediaTransAddr t;
        t.m_strIp = "kept";
        t.m_uiAddrExt = 0xEE;
        _MEDIA_NET_ADDR_S a = Addr(in.name);
        s_.ConverNetAddrToCMediaTransAddr(&a, t);
        EXPECT_EQ(t.m_strIp, in.text) << in.name;
        EXPECT_EQ(t.m_uiIpType, in.type) << in.name;
        EXPECT_EQ(t.m_uiAddrExt, in.ext) << in.name;
        EXPECT_EQ(t.m_usRtpPort, in.rtp) << in.name;
        EXPECT_EQ(t.m_usRtcpPort, in.rtcp) << in.name;
    }

    // Changes against a stored address: the text (IPv4 and IPv6) and the RTP port count.
    CMediaTransAddr stored;
    _MEDIA_NET_ADDR_S v4 = Addr("addr_v4");
    EXPECT_EQ(s_.IsIpAddrChange(&stored, &v4), 0u) << "nothing stored yet";
    s_.ConverNetAddrToCMediaTransAddr(&v4, stored);
    struct Change {
        const char *name;
        uint32_t changed;
    } const changes[] = {{"addr_v4", 0},       {"addr_v4_rtp", 1}, {"addr_v4_rtcp", 0},
                         {"addr_v4_other", 1}, {"addr_v6", 1},     {"addr_type7", 0}};
    for (const Change &c : changes) {
        _MEDIA_NET_ADDR_S a = Addr(c.name);
        EXPECT_EQ(s_.IsIpAddrChange(&stored, &a), c.changed) << c.name;
    }
    mediatest::LogCapture log;
    EXPECT_EQ(s_.IsIpAddrChange(nullptr, &v4), 0u);
    EXPECT_EQ(log.With("pMediaTransAddr : (nil) !").size(), 1u) << log.Dump();

    // Back into host records, read by the script: no RTCP port, the extra word with IPv6 only; a
    // text longer than its field leaves it empty; another type writes nothing.
    struct Out {
        const char *text;
        uint32_t type, ext;
        uint16_t rtp;
        const char *line;
    } const outs[] = {
        {"192.0.2.7", 2, 5, 4000, "type=2 text=192.0.2.7 ext=0 rtp=4000 rtcp=1234"},
        {"2001:db8::1", 23, 9, 6000, "type=23 text=2001:db8::1 ext=9 rtp=6000 rtcp=1234"},
        {"2001:0db8:85a3:0000:0000:8a2e:0370:73345", 23, 9, 6000,
         "type=23 text= ext=9 rtp=6000 rtcp=1234"},
        {"192.168.100.1001", 2, 0, 4000, "type=2 text= ext=0 rtp=4000 rtcp=1234"},
        {"192.0.2.7", 7, 5, 4000, "type=0 text= ext=0 rtp=0 rtcp=1234"},
    };
    std::vector<_MEDIA_NET_ADDR_S> filled;
    for (const Out &o : outs) {
        CMediaTransAddr t;
        t.m_strIp = o.text;
        t.m_uiIpType = o.type;
        t.m_uiAddrExt = o.ext;
        t.m_usRtpPort = o.rtp;
        t.m_usRtcpPort = 9;
        _MEDIA_NET_ADDR_S a;
        memset(&a, 0, sizeof(a));
        a.usRtcpPort = 1234;
        s_.ConverCMediaTransAddrToNetAddr(t, &a);
        filled.push_back(a);
    }
    std::vector<std::string> lines = Records::Get().ReadBack(filled);
    ASSERT_EQ(lines.size(), filled.size());
    for (size_t i = 0; i < filled.size(); ++i) {
        EXPECT_EQ(lines[i], outs[i].line);
    }
    EXPECT_TRUE(log.Once("ip type not support, ipType: 7", kErr));
}

TEST_F(SessionConvertTest, TransportCopies)
{
    CMediaAudioParams &audio = *s_.GetAudioParamsPtr();
    CMediaAudioTrans &trans = audio.m_Trans;
    mediatest::LogCapture log;
    tagMEDIA_CHAN_PARAMS chan = Chan("chan_g729");
    s_.CopyAudioTransParams(&chan, &trans);
    EXPECT_EQ(trans.m_bSrtp, 1u);
    EXPECT_EQ(trans.m_bSecs, 1u);
    EXPECT_EQ(trans.m_RemoteAddr.m_strIp, "192.0.2.7");
    EXPECT_EQ(trans.m_RemoteAddr.m_usRtpPort, 4000);
    EXPECT_EQ(audio.m_uiReserved3, 0u) << "nothing was stored before";
    EXPECT_EQ(trans.m_ExtAddr.m_strIp, "198.51.100.23");
    EXPECT_EQ(trans.m_ExtAddr.m_usRtpPort, 7000);
    // The relay client's address is masked in the log.
    EXPECT_TRUE(log.Once("stZOBQClientAddr:198.**.**.23, rtp:7000, rtcp:7001", kInf));
    EXPECT_TRUE(log.With("198.51.100.23").empty()) << log.Dump();

    s_.CopyAudioTransParams(&chan, &trans);
    EXPECT_EQ(audio.m_uiReserved3, 0u) << "the same address";
    chan.stAudio.stRemoteAddr.usRtpPort = 4010;
    s_.CopyAudioTransParams(&chan, &trans);
    EXPECT_EQ(audio.m_uiReserved3, 1u);
    // A refused remote address leaves the stored one; the client's is taken unchecked.
    tagMEDIA_CHAN_PARAMS bad = Chan("chan_bad_remote");
    s_.CopyAudioTransParams(&bad, &trans);
    EXPECT_EQ(trans.m_RemoteAddr.m_usRtpPort, 4010);
    EXPECT_EQ(trans.m_bSrtp, 0u);
    EXPECT_EQ(trans.m_ExtAddr.m_strIp, "2001:0db8:85a3:0000:0000:8a2e:0370:73345");
    // Without a relay the client's address is zero: the stored one stays, and no line warns of
    // its address type (a client of another type is warned of).
    memset(&chan.stAudio.stZOBQClientAddr, 0, sizeof(chan.stAudio.stZOBQClientAddr));
    log.Clear();
    s_.CopyAudioTransParams(&chan, &trans);
    EXPECT_EQ(trans.m_ExtAddr.m_strIp, "2001:0db8:85a3:0000:0000:8a2e:0370:73345");
    EXPECT_TRUE(log.With("ip type not support").empty()) << log.Dump();
    chan.stAudio.stZOBQClientAddr.enAddrType = 7;
    s_.CopyAudioTransParams(&chan, &trans);
    EXPECT_TRUE(log.Once("err>ip type not support, ipType: 7", kWar));

    audio.m_uiReserved3 = 0;
    tagMEDIA_STREAM_PARAMS stream = Stream("stream_aacld");
    EXPECT_EQ(s_.CopyAudioTransParamsEx(&stream, &trans), 1u);
    EXPECT_EQ(trans.m_bSrtp, 1u);
    EXPECT_EQ(trans.m_RemoteAddr.m_usRtpPort, 4000);
    EXPECT_EQ(audio.m_uiReserved3, 1u);
    tagMEDIA_STREAM_PARAMS badStream = Stream("stream_bad_remote");
    trans.m_bSrtp = 0;
    EXPECT_EQ(s_.CopyAudioTransParamsEx(&badStream, &trans), 0u);
    EXPECT_EQ(trans.m_bSrtp, 1u) << "taken before the address is refused";

    CMediaVideoParams &video = *s_.GetVideoParamsPtr();
    video.m_Trans.m_bUseRtcpFir = 1;
    video.m_Trans.m_bUseRtcpNack = 2;
    tagMEDIA_STREAM_PARAMS vs = Stream("video_2");
    log.Clear();
    EXPECT_EQ(s_.CopyVideoTransParams(&vs, &video), 1u);
    EXPECT_TRUE(log.Once("m_bUseRtcpFir : 1 m_bUseRtcpPli : 0, m_bUseRtcpNack : 2", kInf));
    EXPECT_EQ(video.m_Trans.m_bEncrypted, 1u);
    EXPECT_EQ(video.m_Trans.m_RemoteAddr.m_strIp, "192.0.2.9");
    EXPECT_EQ(video.m_Trans.m_RemoteAddr.m_usRtcpPort, 5001);
    EXPECT_EQ(video.m_uiAddrChanged, 0u);
    vs.stVideo.stRemoteAddr.unAddrIP.addrIpV4[8] = '8';
    EXPECT_EQ(s_.CopyVideoTransParams(&vs, &video), 1u);
    EXPECT_EQ(video.m_uiAddrChanged, 1u);
    vs.stVideo.stRemoteAddr.enAddrType = 7;
    EXPECT_EQ(s_.CopyVideoTransParams(&vs, &video), 0u);
}

TEST_F(SessionConvertTest, AudioCodecCopies)
{
    mediatest::LogCapture log;
    CMediaAudioCodec g729;
    g729.m_ui2833Pt = 55;
    g729.m_bVad = 0;
    tagMEDIA_CHAN_PARAMS chan = Chan("chan_g729");
    s_.CopyAudioCodecParams(&chan.stAudio, 8, &g729);
    EXPECT_EQ(g729.m_enCodecType, 8);
    EXPECT_EQ(g729.m_strCodecName, "G729");
    EXPECT_EQ(g729.m_uiPt, 18u);
    EXPECT_EQ(g729.m_uiSampleRate, 8u);
    EXPECT_EQ(g729.m_uiBitRate, 8u);
    EXPECT_EQ(g729.m_uiPacketTime, 20u) << "0 gives 20";
    EXPECT_EQ(g729.m_bVad, 1u) << "protocol 8";
    EXPECT_EQ(g729.m_bUse2833, 1u);
    EXPECT_EQ(g729.m_ui2833Pt, 101u);
    EXPECT_EQ(g729.m_bIsPositiveSeq, 0u) << "taken for G.722.1 only";
    EXPECT_EQ(g729.m_uiCodecParam, 1u);
    EXPECT_TRUE(log.Once(
        "CodecName: G729 pt:18 bitrate:8 uiSampleRate:8 bUse2833: 1 bIsPositiveSeq: 0", kInf));
    EXPECT_TRUE(log.Once("ui2833PTValue: 101", kInf));

    CMediaAudioCodec g729a;
    g729a.m_ui2833Pt = 55;
    g729a.m_bVad = 1;
    tagMEDIA_CHAN_PARAMS chanA = Chan("chan_g729a");
    s_.CopyAudioCodecParams(&chanA.stAudio, 8, &g729a);
    EXPECT_EQ(g729a.m_bVad, 0u) << "protocol 9";
    EXPECT_EQ(g729a.m_bUse2833, 0u);
    EXPECT_EQ(g729a.m_ui2833Pt, 55u) << "RFC 2833 only with bUse2833";
    EXPECT_EQ(g729a.m_uiPacketTime, 30u);
    EXPECT_EQ(g729a.m_enBrMode, 3);

    CMediaAudioCodec g7221;
    tagMEDIA_CHAN_PARAMS chan4 = Chan("chan_g7221");
    s_.CopyAudioCodecParams(&chan4.stAudio, 24, &g7221);
    EXPECT_EQ(g7221.m_strCodecName, "G722_1");
    EXPECT_EQ(g7221.m_uiPt, 121u);
    EXPECT_EQ(g7221.m_uiSampleRate, 16u);
    EXPECT_EQ(g7221.m_bIsPositiveSeq, 1u);

    // The AAC-LD blocks from both records; the stream record leaves VAD and RFC 2833 alone.
    tagMEDIA_CHAN_PARAMS aacChan = Chan("chan_aacld");
    tagMEDIA_STREAM_PARAMS aacStream = Stream("stream_aacld");
    CMediaAudioCodec fromChan, fromStream;
    fromStream.m_bVad = 1;
    fromStream.m_ui2833Pt = 55;
    s_.CopyAudioCodecParams(&aacChan.stAudio, 64, &fromChan);
    s_.CopyAudioCodecParams(&aacStream.stAudio, 64, &fromStream);
    for (const CMediaAudioCodec *c : {&fromChan, &fromStream}) {
        EXPECT_EQ(c->m_strCodecName, "AAC_LD");
        EXPECT_EQ(c->m_uiPt, 104u);
        EXPECT_EQ(c->m_uiSampleRate, 48u);
        EXPECT_EQ(c->m_uiPacketTime, 20u);
        EXPECT_EQ(c->m_bFormatType, 2);
        EXPECT_EQ(c->m_bMuxConfigPresent, 1);
        EXPECT_EQ(c->m_ulConfig2, 5u);
        EXPECT_EQ(c->m_ulStreamMuxConfig, 7u);
        for (int i = 0; i < 128; ++i) {
            ASSERT_EQ(c->m_aucConfig2[i], i);
            ASSERT_EQ(c->m_aucStreamMuxConfig[i], 128 + i);
        }
    }
    EXPECT_EQ(fromStream.m_bVad, 1u);
    EXPECT_EQ(fromStream.m_ui2833Pt, 55u);
    // The channel record's line, then the stream record's, which ends after the sample rate.
    std::vector<mediatest::LogLine> aac = log.With("CodecName: AAC_LD pt:104 bitrate:64");
    ASSERT_EQ(aac.size(), 2u);
    EXPECT_NE(aac[0].text.find("uiSampleRate:48 bUse2833: 0 bIsPositiveSeq: 0"), std::string::npos);
    EXPECT_EQ(aac[1].text.substr(aac[1].text.size() - 16), "uiSampleRate:48 ");
}

TEST_F(SessionConvertTest, VideoCodecCopiesAndTheDecoderCountsLimit)
{
    mediatest::LogCapture log;
    tagMEDIA_STREAM_PARAMS vs = Stream("video_2");
    CMediaVideoCodec enc, dec;
    s_.CopyVideoEncoderParams(&vs.stVideo, 512, &enc);
    EXPECT_EQ(enc.m_strCodecName, "H264");
    EXPECT_EQ(enc.m_uiPayloadType, 97u);
    EXPECT_EQ(enc.m_enProtocol, VIDEO_PROTOCOL_H264);
    EXPECT_EQ(enc.m_uiFrameWidth, 640u);
    EXPECT_EQ(enc.m_uiFrameHeight, 360u);
    EXPECT_EQ(enc.m_uiMinBitRate, 100u);
    EXPECT_EQ(enc.m_uiMaxBitRate, 900u);
    EXPECT_EQ(enc.m_uiFrameRate, 25u);
    EXPECT_EQ(enc.m_uiStreamOption, 7u) << "the minimum frame rate word";
    EXPECT_EQ(enc.m_uiPacketMode, 1u);
    EXPECT_EQ(enc.m_usProfile, 66);
    EXPECT_EQ(enc.m_uiExt4, 1u) << "the multi-stream switch";
    EXPECT_EQ(enc.m_uiExt6, 77u);
    EXPECT_EQ(enc.m_uiBandWidth, 512u);
    EXPECT_EQ(enc.m_usPtNum, 0) << "the encoder takes no payload-type list";

    s_.CopyVideoDecoderParams(&vs.stVideo, 256, &dec);
    EXPECT_EQ(dec.m_uiBandWidth, 256u);
    EXPECT_EQ(dec.m_uiFrameWidth, 0u) << "sizes are the encoder's";
    EXPECT_EQ(dec.m_uiExt4, 1u);
    EXPECT_TRUE(log.Once("pVideoDeCoder->m_usPtNum 2", kInf));

    // The host's count is cut to the lists (ASan watches the lists' ends).
    struct Count {
        const char *name;
        uint16_t taken;
        const char *codec;
    } const counts[] = {
        {"video_2", 2, "H264"}, {"video_19", 18, "H263"}, {"video_65535", 18, "H265"}};
    for (const Count &c : counts) {
        SCOPED_TRACE(c.name);
        log.Clear();
        tagMEDIA_STREAM_PARAMS rec = Stream(c.name);
        CMediaVideoCodec d;
        s_.CopyVideoDecoderParams(&rec.stVideo, 256, &d);
        EXPECT_EQ(d.m_usPtNum, c.taken);
        EXPECT_EQ(d.m_strCodecName, c.codec);
        for (uint16_t k = 0; k < c.taken; ++k) {
            EXPECT_EQ(d.m_ausPtCodecType[k], k);
            EXPECT_EQ(d.m_ausPt[k], 96 + k);
            EXPECT_EQ(d.m_ausPtProfile[k], 66 + k);
            EXPECT_EQ(d.m_auiPtParam1[k], 1000u + k);
            EXPECT_EQ(d.m_auiPtParam2[k], 2000u + k);
            EXPECT_EQ(d.m_auiPtParam3[k], 3000u + k);
        }
        if (c.taken == 2) {
            EXPECT_EQ(d.m_ausPt[2], 0) << "entries past the count are not taken";
            EXPECT_TRUE(log.With("cut to").empty());
        } else {
            EXPECT_TRUE(log.Once(
                "usDecPtNum " + std::to_string(rec.stVideo.usDecPtNum) + " cut to 18", kWar));
        }
    }
}

TEST_F(SessionConvertTest, ChangeChecksReportTheFirstDifference)
{
    using Set = std::function<void(CMediaVideoCodec &, uint32_t)>;
    struct Field {
        const char *line;  // with old 1 and new 2
        Set set;
    };
    const Field frame[] = {
        {"FrameWidth change: old[1], new[2]",
         [](CMediaVideoCodec &c, uint32_t v) { c.m_uiFrameWidth = v; }},
        {"FrameHeight change: old[1], new[2]",
         [](CMediaVideoCodec &c, uint32_t v) { c.m_uiFrameHeight = v; }},
        {"MinLimitFrameSize change: old[1], new[2]",
         [](CMediaVideoCodec &c, uint32_t v) { c.m_usReserved = static_cast<uint16_t>(v); }},
        {"DataRate change: old[1], new[2]",
         [](CMediaVideoCodec &c, uint32_t v) { c.m_uiBandWidth = v; }},
        {"MinDataRate change: old[1], new[2]",
         [](CMediaVideoCodec &c, uint32_t v) { c.m_uiMinBitRate = v; }},
        {"MaxDataRate change: old[1], new[2]",
         [](CMediaVideoCodec &c, uint32_t v) { c.m_uiMaxBitRate = v; }},
        {"MaxbwBandwidth change: old[1], new[2]",
         [](CMediaVideoCodec &c, uint32_t v) { c.m_uiEncryptBandWidth = v; }},
        {"FrameRate change: old[1], new[2]",
         [](CMediaVideoCodec &c, uint32_t v) { c.m_uiFrameRate = v; }},
        {"MinFrameRate change: old[1], new[2]",
         [](CMediaVideoCodec &c, uint32_t v) { c.m_uiStreamOption = v; }},
        {"ProfileLevel change: old[1], new[2]",
         [](CMediaVideoCodec &c, uint32_t v) { c.m_usLevel = static_cast<uint16_t>(v); }},
    };
    const Field key[] = {
        {"protocol type change: old[1], new[2]",
         [](CMediaVideoCodec &c, uint32_t v) {
             c.m_enProtocol = static_cast<_ENUM_VIDEO_RPOTOCOL_TYPE>(v);
         }},
        {"payload type change: old[1], new[2]",
         [](CMediaVideoCodec &c, uint32_t v) { c.m_uiPayloadType = v; }},
        {"profile change: old[1], new[2]",
         [](CMediaVideoCodec &c, uint32_t v) { c.m_usProfile = static_cast<uint16_t>(v); }},
        {"packet mode change: old[1], new[2]",
         [](CMediaVideoCodec &c, uint32_t v) { c.m_uiPacketMode = v; }},
    };
    auto check = [this](const Field *fields, size_t n,
                        uint32_t (CMediaSession::*pfnCheck)(const CMediaVideoCodec *,
                                                            const CMediaVideoCodec *)) {
        for (size_t k = 0; k < n; ++k) {
            CMediaVideoCodec oldC, newC;
            // Field k and every later one differ: only k is reported.
            for (size_t j = k; j < n; ++j) {
                fields[j].set(oldC, 1);
                fields[j].set(newC, 2);
            }
            mediatest::LogCapture log;
            EXPECT_EQ((s_.*pfnCheck)(&oldC, &newC), 1u) << fields[k].line;
            EXPECT_TRUE(log.Once(fields[k].line, kDbg));
            EXPECT_EQ(log.Get().size(), 1u) << log.Dump();
            EXPECT_EQ((s_.*pfnCheck)(&newC, &newC), 0u);
        }
    };
    check(frame, sizeof(frame) / sizeof(frame[0]), &CMediaSession::IsVideoCodecFrameChange);
    check(key, sizeof(key) / sizeof(key[0]), &CMediaSession::IsVideoCodecKeyParamsChange);

    // Audio: these fields count; the bit rate and bIsPositiveSeq do not.
    using ASet = std::function<void(CMediaAudioCodec &)>;
    struct AField {
        ASet set;
        uint32_t changed;
    } const audio[] = {
        {[](CMediaAudioCodec &c) { c.m_enCodecType = 3; }, 1},
        {[](CMediaAudioCodec &c) { c.m_uiPt = 9; }, 1},
        {[](CMediaAudioCodec &c) { c.m_uiSampleRate = 16; }, 1},
        {[](CMediaAudioCodec &c) { c.m_uiPacketTime = 30; }, 1},
        {[](CMediaAudioCodec &c) { c.m_bVad = 7; }, 1},
        {[](CMediaAudioCodec &c) { c.m_bUse2833 = 1; }, 1},
        {[](CMediaAudioCodec &c) { c.m_ui2833Pt = 101; }, 1},
        {[](CMediaAudioCodec &c) { c.m_uiBitRate = 999; }, 0},
        {[](CMediaAudioCodec &c) { c.m_bIsPositiveSeq = 1; }, 0},
    };
    for (size_t k = 0; k < sizeof(audio) / sizeof(audio[0]); ++k) {
        CMediaAudioCodec oldC, newC;
        audio[k].set(newC);
        EXPECT_EQ(s_.IsAudioCodecChange(&oldC, &newC), audio[k].changed) << k;
        CMediaAudioParams oldP, newP;
        audio[k].set(newP.m_Decoder);
        mediatest::LogCapture log;
        EXPECT_EQ(s_.IsSessionAudioCodecParamChange(&oldP, &newP), audio[k].changed) << k;
        EXPECT_EQ(log.With("Auido decoder change !").size(), audio[k].changed) << k;
    }
    CMediaAudioParams oldP, newP;
    newP.m_Encoder.m_uiPt = 9;
    newP.m_Decoder.m_uiPt = 9;
    mediatest::LogCapture log;
    EXPECT_EQ(s_.IsSessionAudioCodecParamChange(&oldP, &newP), 1u);
    EXPECT_TRUE(log.Once("Auido encoder change !", kInf));
    EXPECT_TRUE(log.With("Auido decoder change !").empty());
}

}  // namespace
