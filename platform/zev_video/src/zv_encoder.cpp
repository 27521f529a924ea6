// Encoders. A media encoder turns each picture of its capture into one coded frame and hands
// it on as RTP packets; every second it sends a sender report and SDES. A feedback encoder
// sends only RTCP about the stream its decoder takes: receiver reports, SDES and full intra
// requests.
//
// Coded frame (all fields big-endian), followed by filler up to the bytes the rate allows:
//   0  "ZVF1"
//   4  frame number (the picture's stamp)
//   8  width (16 bits), 10 height (16 bits)
//  12  flags: bit 0 key frame, bit 1 the picture is the pattern of (number, width, height)
//  13  three zero bytes
//  16  RTP time of the frame
//  20  target rate in kbit/s
//  24  picture CRC of the source picture
//  28  CRC-32 of the whole coded frame with these four bytes read as zero
// Filler byte i (from 32) is (7 * i + number) mod 256.

#include "zv_core.h"
#include "zv_coded.h"
#include "zv_crc32.h"
#include "zv_rtp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace zv {
namespace {

constexpr uint32_t kDefaultMtu = 1200;
constexpr uint32_t kDefaultKbps = 512;
const char kCname[] = "zev-video";

uint32_t RandomWord()
{
    static std::mutex mu;
    static std::mt19937 gen{std::random_device{}()};
    std::lock_guard<std::mutex> lock(mu);
    return gen();
}

uint16_t FirstSeq()
{
    const int32_t set = Eng().firstSeq.load();
    return static_cast<uint16_t>(set >= 0 ? static_cast<uint32_t>(set) : RandomWord());
}

// NTP time (RFC 3550, 4): seconds since 1900 and a binary fraction.
void NtpNow(uint32_t *sec, uint32_t *frac)
{
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    *sec = static_cast<uint32_t>(us / 1000000 + 2208988800u);
    *frac = static_cast<uint32_t>((static_cast<uint64_t>(us % 1000000) << 32) / 1000000);
}

}  // namespace

Encoder::Encoder(uint32_t mode, uint32_t role)
    : Object(Kind::kEncoder), mode_(mode), role_(role), seq_(FirstSeq()), rtpBase_(RandomWord())
{
    seqShadow_ = seq_;
    gate_.Close();  // no callback before Start
}

void Encoder::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(mu);
        started_ = false;
    }
    gate_.Close();
    std::shared_ptr<Decoder> dec = Peer();
    if (dec && dec->Peer().get() == this) {
        dec->SetPeer(nullptr);
    }
    SetPeer(nullptr);
}

int32_t Encoder::Start()
{
    std::lock_guard<std::mutex> lock(mu);
    if (started_) {
        return ZEV_V_ERR_STATE;
    }
    started_ = true;
    forceKey_ = true;
    nextRtcp_ = Clock::now() + std::chrono::seconds(1);
    gate_.Open();
    return ZEV_V_OK;
}

int32_t Encoder::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mu);
        if (!started_) {
            return ZEV_V_ERR_STATE;
        }
        started_ = false;
    }
    gate_.Close();
    return ZEV_V_OK;
}

void Encoder::SetPeer(const std::shared_ptr<Decoder> &dec)
{
    std::lock_guard<std::mutex> lock(mu);
    peer_ = dec;
}

std::shared_ptr<Decoder> Encoder::Peer()
{
    std::lock_guard<std::mutex> lock(mu);
    return peer_.lock();
}

uint32_t Encoder::SenderSsrc()
{
    std::lock_guard<std::mutex> lock(mu);
    return ssrc.uiSenderSsrc;
}

uint32_t Encoder::MediaSsrc()
{
    std::lock_guard<std::mutex> lock(mu);
    return ssrc.uiMediaSsrc;
}

void Encoder::RequestKeyFrame()
{
    keyRequest_ = true;
    std::lock_guard<std::mutex> lock(mu);
    keyRequests_++;
}

void Encoder::SetTmmbr(uint64_t bps)
{
    tmmbrBps_ = bps;
}

void Encoder::SetAssigned(uint32_t units1024)
{
    assigned_ = units1024;
}

void Encoder::SetNextSeq(uint16_t seq)
{
    pendingSeq_ = seq;
    seqShadow_ = seq;
}

// Under mu. The least of the set rate, the adaptive-rate maximum, the last TMMBR and the
// assigned TMMBR, in bit/s.
uint32_t Encoder::RateBps(uint32_t *fpsOut, uint32_t sourceFps)
{
    uint64_t rate =
        static_cast<uint64_t>(params.uiBitRate != 0 ? params.uiBitRate : kDefaultKbps) * 1000;
    if (enableArs != 0 && ars.uiMaxBitRate != 0) {
        rate = std::min<uint64_t>(rate, static_cast<uint64_t>(ars.uiMaxBitRate) * 1000);
    }
    uint64_t tmmbr = tmmbrBps_.load();
    if (tmmbr != 0) {
        rate = std::min(rate, tmmbr);
    }
    uint32_t assigned = assigned_.load();
    if (assigned != 0) {
        rate = std::min<uint64_t>(rate, static_cast<uint64_t>(assigned) * 1024);
    }
    uint32_t fps = std::max(sourceFps, 1u);
    if (params.fFrameRate >= 1.0f) {
        fps = std::min(fps, static_cast<uint32_t>(params.fFrameRate + 0.5f));
    }
    *fpsOut = fps;
    return static_cast<uint32_t>(std::min<uint64_t>(rate, 0xFFFFFFFFu));
}

void Encoder::OnPicture(const PicturePtr &pic, uint64_t time90k, uint32_t sourceFps)
{
    if (role_ != ZEV_V_ROLE_MEDIA) {
        return;
    }
    std::lock_guard<std::recursive_mutex> order(encodeMu_);
    GatePass pass(gate_);
    if (!pass) {
        return;
    }
    const Clock::time_point t0 = Clock::now();
    CodedHeader hdr;
    uint32_t fps = 1;
    uint32_t mtu;
    uint8_t pt;
    uint32_t ssrcWord;
    uint8_t ext;
    size_t bytes;
    {
        std::lock_guard<std::mutex> lock(mu);
        if (!started_) {
            return;
        }
        if (params.fFrameRate >= 1.0f && lastAccepted90k_ >= 0 &&
            time90k >= static_cast<uint64_t>(lastAccepted90k_)) {
            // At most fFrameRate pictures a second; a tenth of an interval early still counts.
            const double interval = 90000.0 / params.fFrameRate;
            if (static_cast<double>(time90k - static_cast<uint64_t>(lastAccepted90k_)) <
                interval * 0.9) {
                dropped_++;
                return;
            }
        }
        lastAccepted90k_ = static_cast<int64_t>(time90k);
        const uint32_t rate = RateBps(&fps, sourceFps);
        const uint32_t keyInterval = params.uiKeyInterval;
        const bool key =
            forceKey_ || keyRequest_.exchange(false) ||
            (keyInterval != 0 && keyInterval != 0xFFFFFFFFu && framesSinceKey_ + 1 >= keyInterval);
        forceKey_ = false;
        framesSinceKey_ = key ? 0 : framesSinceKey_ + 1;
        hdr.number = pic->number;
        hdr.width = params.uiWidth != 0 ? std::min(params.uiWidth, kMaxSide) : pic->width;
        hdr.height = params.uiHeight != 0 ? std::min(params.uiHeight, kMaxSide) : pic->height;
        hdr.key = key;
        hdr.canonical = pic->canonical && hdr.width == pic->width && hdr.height == pic->height;
        hdr.rtpTime = rtpBase_ + static_cast<uint32_t>(time90k);
        hdr.rateKbps = rate / 1000;
        hdr.pictureCrc = pic->crc;
        lastRtpTime_ = hdr.rtpTime;
        rateBps_ = rate;
        mtu = params.uiMtu != 0 ? params.uiMtu : kDefaultMtu;
        pt = static_cast<uint8_t>(params.uiPayloadType & 0x7F);
        ssrcWord = ssrc.uiSenderSsrc;
        ext = harqId;
        bytes = std::max<size_t>(kCodedHeaderBytes, rate / 8 / fps);
    }
    const int32_t pending = pendingSeq_.exchange(-1);
    if (pending >= 0) {
        seq_ = static_cast<uint16_t>(pending);
    }
    coded_.resize(bytes);
    WriteCodedFrame(coded_.data(), bytes, hdr);

    const size_t headerBytes = RtpHeaderSize(ext);
    const size_t room = mtu > headerBytes ? mtu - headerBytes : 1;
    packet_.resize(headerBytes + room);
    RtpPacket rtp;
    rtp.payloadType = pt;
    rtp.timestamp = hdr.rtpTime;
    rtp.ssrc = ssrcWord;
    uint32_t packets = 0;
    uint64_t octets = 0;
    for (size_t pos = 0; pos < bytes; pos += room) {
        const size_t n = std::min(room, bytes - pos);
        rtp.marker = pos + n == bytes;
        rtp.seq = seq_++;
        size_t h = WriteRtpHeader(packet_.data(), rtp, ext);
        memcpy(packet_.data() + h, coded_.data() + pos, n);
        Emit(false, packet_.data(), h + n);
        seqShadow_ = seq_;
        packets++;
        octets += n;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::lock_guard<std::mutex> lock(mu);
    frames_++;
    keyFrames_ += hdr.key ? 1 : 0;
    rtpPackets_ += packets;
    octets_ += octets;
    codedBytes_ += bytes;
    second_.AddFrame();
    second_.AddBytes(bytes);
    lastWidth_ = hdr.width;
    lastHeight_ = hdr.height;
    encodeMsTotal_ += ms;
    lastFrameAt_ = Clock::now();
}

bool Encoder::Emit(bool rtcp, const uint8_t *pkt, size_t len)
{
    ZEV_V_PFN_PACKET fn;
    uint64_t user;
    ZEV_V_PFN_UNSENT unsent;
    uint64_t unsentArg;
    {
        std::lock_guard<std::mutex> lock(mu);
        fn = packetFn;
        user = packetUser;
        unsent = unsentFn;
        unsentArg = unsentUser;
    }
    const uint32_t n = static_cast<uint32_t>(len);
    if (fn != nullptr && fn(user, rtcp ? 1 : 0, pkt, n) == 0) {
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(mu);
        unsent_++;
    }
    if (unsent != nullptr) {
        unsent(unsentArg, pkt, n);
    }
    return false;
}

// Under no lock. The periodic compound: a sender report (media) or a receiver report about
// the connected decoder's stream (feedback), then SDES.
size_t Encoder::BuildReport(uint8_t *out, size_t cap)
{
    uint32_t sender;
    uint32_t media;
    SenderInfo info;
    {
        std::lock_guard<std::mutex> lock(mu);
        sender = ssrc.uiSenderSsrc;
        media = ssrc.uiMediaSsrc;
        NtpNow(&info.ntpSec, &info.ntpFrac);
        auto since = lastFrameAt_ == Clock::time_point{}
                         ? std::chrono::microseconds(0)
                         : std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() -
                                                                                 lastFrameAt_);
        info.rtpTime = lastRtpTime_ + static_cast<uint32_t>(since.count() * 9 / 100);
        info.packets = rtpPackets_;
        info.octets = static_cast<uint32_t>(octets_);
    }
    if (cap < 32 + SdesSize(kCname)) {
        return 0;
    }
    size_t n;
    if (role_ == ZEV_V_ROLE_MEDIA) {
        n = WriteSr(out, sender, info);
    } else {
        ReportBlock block;
        std::shared_ptr<Decoder> dec = Peer();
        bool have = dec && dec->MakeReport(&block, media);
        n = WriteRr(out, sender, have ? &block : nullptr);
    }
    n += WriteSdes(out + n, sender, kCname);
    return n;
}

void Encoder::Tick(Clock::time_point now)
{
    {
        std::lock_guard<std::mutex> lock(mu);
        (void)second_.Roll(now);
        if (!started_ || now < nextRtcp_) {
            return;
        }
        nextRtcp_ = now + std::chrono::seconds(1);
        if (stopRtcp != 0) {
            return;
        }
    }
    GatePass pass(gate_);
    if (!pass) {
        return;
    }
    uint8_t buf[128];
    size_t n = BuildReport(buf, sizeof(buf));
    if (n == 0) {
        return;
    }
    Emit(true, buf, n);
    std::lock_guard<std::mutex> lock(mu);
    rtcpPackets_++;
    rtcpOctets_ += n;
}

bool Encoder::SendFir(uint32_t target)
{
    GatePass pass(gate_);
    if (!pass) {
        return false;
    }
    uint8_t buf[160];
    size_t n = BuildReport(buf, sizeof(buf) - 20);
    if (n == 0) {
        return false;
    }
    uint32_t sender;
    uint8_t seqNr;
    {
        std::lock_guard<std::mutex> lock(mu);
        sender = ssrc.uiSenderSsrc;
        seqNr = firSeq_++;
    }
    n += WriteFir(buf + n, sender, target, seqNr);
    Emit(true, buf, n);
    std::lock_guard<std::mutex> lock(mu);
    firs_++;
    rtcpPackets_++;
    rtcpOctets_ += n;
    return true;
}

int32_t Encoder::EmitRaw(const uint8_t *pkt, uint32_t len)
{
    GatePass pass(gate_);
    if (!pass) {
        return ZEV_V_ERR_STATE;
    }
    Emit(true, pkt, len);
    std::lock_guard<std::mutex> lock(mu);
    rtcpPackets_++;
    rtcpOctets_ += len;
    return ZEV_V_OK;
}

void Encoder::Stats(ZEV_V_ENCODER_STAT *st)
{
    std::lock_guard<std::mutex> lock(mu);
    memset(st, 0, sizeof(*st));
    st->uiWidth = lastWidth_;
    st->uiHeight = lastHeight_;
    st->uiFrameRate = static_cast<uint32_t>(std::lround(second_.Fps()));
    st->uiBitRate = second_.Kbps();
    st->uiFrames = frames_;
    st->uiKeyFrames = keyFrames_;
    st->uiPackets = rtpPackets_;
    st->fTargetBitRate = static_cast<float>(rateBps_) / 1000.0f;
    st->fAverageFrameBytes =
        frames_ == 0 ? 0.0f : static_cast<float>(codedBytes_) / static_cast<float>(frames_);
    st->fEncodeMs = frames_ == 0 ? 0.0f : static_cast<float>(encodeMsTotal_ / frames_);
    st->uiDroppedFrames = dropped_;
    st->uiKeyRequests = keyRequests_;
}

void Encoder::ChrStats(ZEV_V_ENCODER_CHR_STAT *st)
{
    std::lock_guard<std::mutex> lock(mu);
    memset(st, 0, sizeof(*st));
    st->uiFrames = frames_;
    st->uiKeyFrames = keyFrames_;
    st->uiPackets = rtpPackets_;
    st->uiRtcpPackets = rtcpPackets_;
    st->ullBytes = octets_;
    st->ullRtcpBytes = rtcpOctets_;
}

void Encoder::SimInfo(ZEV_VIDEO_SIM_ENCODER *info)
{
    std::shared_ptr<Decoder> dec = Peer();
    const uint32_t seq = seqShadow_.load();
    std::lock_guard<std::mutex> lock(mu);
    info->uiRole = role_;
    info->uiChannelMode = mode_;
    info->bStarted = started_ ? 1 : 0;
    info->stParams = params;
    info->stH264 = h264;
    info->stPreProcess = preProcess;
    info->uiQualityMode = qualityMode;
    info->stQuality = quality;
    info->bEnableArs = enableArs;
    info->stArs = ars;
    info->uiArq = arq;
    info->stFec = fec;
    info->uiFirResponseInterval = firInterval;
    info->stRtcp = rtcp;
    info->stSsrc = ssrc;
    info->stChr = chr;
    info->uiHarqId = harqId;
    info->bStopRtcp = stopRtcp;
    info->uiNextSeq = seq;
    info->hDecoder = dec.get();
    info->bPacketCallback = packetFn != nullptr ? 1 : 0;
    info->bUnsentCallback = unsentFn != nullptr ? 1 : 0;
    info->uiFrames = frames_;
    info->uiKeyFrames = keyFrames_;
    info->uiRtpPackets = rtpPackets_;
    info->uiRtcpPackets = rtcpPackets_;
    info->uiFirsSent = firs_;
    info->uiUnsentPackets = unsent_;
    info->uiRateBps = rateBps_;
    info->uiTmmbrBps = static_cast<uint32_t>(std::min<uint64_t>(tmmbrBps_.load(), 0xFFFFFFFFu));
    info->uiAssignedBps = assigned_.load() * 1024;
}

}  // namespace zv

using namespace zv;

namespace {

std::shared_ptr<Encoder> FindEncoder(ZEV_V_HANDLE h)
{
    return Find<Encoder>(h, Kind::kEncoder);
}

template <class R>
int32_t StoreEncoder(ZEV_V_HANDLE h, const R *record, R Encoder::*field)
{
    return StoreRecord<Encoder>(h, Kind::kEncoder, record, field);
}

// Runs fn(encoder) under the encoder's record lock after the common checks.
template <class T, class Fn>
int32_t WithEncoder(ZEV_V_HANDLE h, const T *record, Fn fn)
{
    return OnObject<Encoder>(h, Kind::kEncoder, record, [&](Encoder &e) {
        std::lock_guard<std::mutex> lock(e.mu);
        return fn(e);
    });
}

}  // namespace

extern "C" {

ZEV_V_API int32_t ZEV_V_Encoder_Create(ZEV_V_HANDLE *phEncoder, uint32_t uiChannelMode,
                                       uint32_t uiRole)
{
    ZV_FAIL_POINT();
    return CreateCoder<Encoder>(phEncoder, uiChannelMode, uiRole);
}

ZEV_V_API int32_t ZEV_V_Encoder_Delete(ZEV_V_HANDLE hEncoder)
{
    ZV_FAIL_POINT();
    return RemoveObject(hEncoder, Kind::kEncoder) ? ZEV_V_OK : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZEV_V_Encoder_Connect(ZEV_V_HANDLE hEncoder, ZEV_V_HANDLE hDecoder)
{
    ZV_FAIL_POINT();
    auto enc = FindEncoder(hEncoder);
    auto dec = Find<Decoder>(hDecoder, Kind::kDecoder);
    if (!enc || !dec) {
        return ZEV_V_ERR_HANDLE;
    }
    std::shared_ptr<Decoder> oldDec = enc->Peer();
    if (oldDec && oldDec != dec) {
        oldDec->SetPeer(nullptr);
    }
    std::shared_ptr<Encoder> oldEnc = dec->Peer();
    if (oldEnc && oldEnc != enc) {
        oldEnc->SetPeer(nullptr);
    }
    enc->SetPeer(dec);
    dec->SetPeer(enc);
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Encoder_Disconnect(ZEV_V_HANDLE hEncoder)
{
    ZV_FAIL_POINT();
    auto enc = FindEncoder(hEncoder);
    if (!enc) {
        return ZEV_V_ERR_HANDLE;
    }
    std::shared_ptr<Decoder> dec = enc->Peer();
    if (!dec) {
        return ZEV_V_ERR_STATE;
    }
    if (dec->Peer() == enc) {
        dec->SetPeer(nullptr);
    }
    enc->SetPeer(nullptr);
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Encoder_Start(ZEV_V_HANDLE hEncoder)
{
    ZV_FAIL_POINT();
    return Act(hEncoder, Kind::kEncoder, &Encoder::Start);
}

ZEV_V_API int32_t ZEV_V_Encoder_Stop(ZEV_V_HANDLE hEncoder)
{
    ZV_FAIL_POINT();
    return Act(hEncoder, Kind::kEncoder, &Encoder::Stop);
}

ZEV_V_API int32_t ZEV_V_Encoder_SetParams(ZEV_V_HANDLE hEncoder,
                                          const ZEV_V_ENCODER_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    if (pstParams != nullptr) {
        const ZEV_V_ENCODER_PARAMS &p = *pstParams;
        const bool mtuOk = p.uiMtu == 0 || (p.uiMtu >= RtpHeaderSize(14) + 16 && p.uiMtu <= 9000);
        if (!mtuOk || p.uiLayerCount > 7 || !std::isfinite(p.fFrameRate) || p.fFrameRate < 0 ||
            p.fFrameRate > 240 || p.uiWidth > kMaxSide || p.uiHeight > kMaxSide) {
            return ZEV_V_ERR_PARAM;
        }
    }
    return StoreEncoder(hEncoder, pstParams, &Encoder::params);
}

ZEV_V_API int32_t ZEV_V_Encoder_SetH264Params(ZEV_V_HANDLE hEncoder,
                                              const ZEV_V_H264_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    if (pstParams != nullptr && pstParams->uiPacketMode > 2) {
        return ZEV_V_ERR_PARAM;
    }
    return StoreEncoder(hEncoder, pstParams, &Encoder::h264);
}

ZEV_V_API int32_t ZEV_V_Encoder_GetH264Params(ZEV_V_HANDLE hEncoder, ZEV_V_H264_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    return WithEncoder(hEncoder, pstParams, [&](Encoder &e) {
        *pstParams = e.h264;
        return ZEV_V_OK;
    });
}

ZEV_V_API int32_t ZEV_V_Encoder_SetPreProcessParams(ZEV_V_HANDLE hEncoder,
                                                    const ZEV_V_PREPROCESS_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    return StoreEncoder(hEncoder, pstParams, &Encoder::preProcess);
}

ZEV_V_API int32_t ZEV_V_Encoder_SetQulityModeParams(ZEV_V_HANDLE hEncoder, uint32_t uiMode,
                                                    const ZEV_V_QUALITY_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    if (pstParams != nullptr && pstParams->usCount > 7) {
        return ZEV_V_ERR_PARAM;
    }
    return WithEncoder(hEncoder, pstParams, [&](Encoder &e) {
        e.qualityMode = uiMode;
        e.quality = *pstParams;
        return ZEV_V_OK;
    });
}

ZEV_V_API int32_t ZEV_V_Encoder_SetArsParams(ZEV_V_HANDLE hEncoder, uint32_t bEnableArs,
                                             const ZEV_V_ARS_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    if (pstParams != nullptr &&
        ((pstParams->uiMaxBitRate != 0 && pstParams->uiMinBitRate > pstParams->uiMaxBitRate) ||
         (pstParams->uiMaxFrameRate != 0 &&
          pstParams->uiMinFrameRate > pstParams->uiMaxFrameRate))) {
        return ZEV_V_ERR_PARAM;
    }
    return WithEncoder(hEncoder, pstParams, [&](Encoder &e) {
        e.enableArs = bEnableArs;
        e.ars = *pstParams;
        return ZEV_V_OK;
    });
}

ZEV_V_API int32_t ZEV_V_Encoder_SetArqParams(ZEV_V_HANDLE hEncoder, uint32_t uiValue)
{
    ZV_FAIL_POINT();
    return WithEncoder(hEncoder, &uiValue, [&](Encoder &e) {
        e.arq = uiValue;
        return ZEV_V_OK;
    });
}

ZEV_V_API int32_t ZEV_V_Encoder_SetFecParams(ZEV_V_HANDLE hEncoder,
                                             const ZEV_V_FEC_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    return StoreEncoder(hEncoder, pstParams, &Encoder::fec);
}

ZEV_V_API int32_t ZEV_V_Encoder_SetFirResponseInterval(ZEV_V_HANDLE hEncoder, uint32_t uiMs)
{
    ZV_FAIL_POINT();
    return WithEncoder(hEncoder, &uiMs, [&](Encoder &e) {
        e.firInterval = uiMs;
        return ZEV_V_OK;
    });
}

ZEV_V_API int32_t ZEV_V_Encoder_SetRtcpParams(ZEV_V_HANDLE hEncoder,
                                              const ZEV_V_RTCP_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    return StoreEncoder(hEncoder, pstParams, &Encoder::rtcp);
}

ZEV_V_API int32_t ZEV_V_Encoder_SetLocalSSRC(ZEV_V_HANDLE hEncoder, const ZEV_V_LOCAL_SSRC *pstSsrc)
{
    ZV_FAIL_POINT();
    return StoreEncoder(hEncoder, pstSsrc, &Encoder::ssrc);
}

ZEV_V_API int32_t ZEV_V_Encoder_SetHighExtAttribute(ZEV_V_HANDLE hEncoder, uint32_t uiAttribute,
                                                    const void *pValue, uint32_t uiSize)
{
    ZV_FAIL_POINT();
    if (pValue == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    auto enc = FindEncoder(hEncoder);
    if (!enc) {
        return ZEV_V_ERR_HANDLE;
    }
    switch (uiAttribute) {
    case ZEV_V_ENCODER_RTPHEADEXT_HARQ_ID: {
        uint8_t id;
        if (uiSize != sizeof(id)) {
            return ZEV_V_ERR_PARAM;
        }
        memcpy(&id, pValue, sizeof(id));
        if (id > 14) {
            return ZEV_V_ERR_PARAM;
        }
        std::lock_guard<std::mutex> lock(enc->mu);
        enc->harqId = id;
        return ZEV_V_OK;
    }
    case ZEV_V_ENCODER_RTP_SEQ_EXT: {
        uint16_t seq;
        if (uiSize != sizeof(seq)) {
            return ZEV_V_ERR_PARAM;
        }
        memcpy(&seq, pValue, sizeof(seq));
        enc->SetNextSeq(seq);
        return ZEV_V_OK;
    }
    case ZEV_V_ENCODER_STOP_SEND_RTCP: {
        uint32_t flag;
        if (uiSize != sizeof(flag)) {
            return ZEV_V_ERR_PARAM;
        }
        memcpy(&flag, pValue, sizeof(flag));
        std::lock_guard<std::mutex> lock(enc->mu);
        enc->stopRtcp = flag != 0 ? 1 : 0;
        return ZEV_V_OK;
    }
    default:
        return ZEV_V_ERR_UNSUPPORTED;
    }
}

ZEV_V_API int32_t ZEV_V_Encoder_SetPktCallBack(ZEV_V_HANDLE hEncoder, ZEV_V_PFN_PACKET pfnPacket,
                                               uint64_t ullUser, ZEV_V_PFN_PACKET pfnPacketAgain)
{
    ZV_FAIL_POINT();
    if (pfnPacketAgain != nullptr && pfnPacketAgain != pfnPacket) {
        return ZEV_V_ERR_PARAM;
    }
    auto enc = FindEncoder(hEncoder);
    if (!enc) {
        return ZEV_V_ERR_HANDLE;
    }
    std::lock_guard<std::mutex> lock(enc->mu);
    enc->packetFn = pfnPacket;
    enc->packetUser = ullUser;
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Encoder_SetUnsentPktCallBack(ZEV_V_HANDLE hEncoder,
                                                     ZEV_V_PFN_UNSENT pfnUnsent, uint64_t ullUser)
{
    ZV_FAIL_POINT();
    auto enc = FindEncoder(hEncoder);
    if (!enc) {
        return ZEV_V_ERR_HANDLE;
    }
    std::lock_guard<std::mutex> lock(enc->mu);
    enc->unsentFn = pfnUnsent;
    enc->unsentUser = ullUser;
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Encoder_ForceKeyFrame(ZEV_V_HANDLE hEncoder)
{
    ZV_FAIL_POINT();
    auto enc = FindEncoder(hEncoder);
    if (!enc) {
        return ZEV_V_ERR_HANDLE;
    }
    if (enc->Role() != ZEV_V_ROLE_MEDIA) {
        return ZEV_V_ERR_STATE;
    }
    enc->RequestKeyFrame();
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Encoder_GetStatistics(ZEV_V_HANDLE hEncoder, ZEV_V_ENCODER_STAT *pstStat)
{
    ZV_FAIL_POINT();
    return ReadRecord(hEncoder, Kind::kEncoder, pstStat, &Encoder::Stats);
}

ZEV_V_API int32_t ZEV_V_Encoder_SetChrParams(ZEV_V_HANDLE hEncoder,
                                             const ZEV_V_CODER_CHR_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    return StoreEncoder(hEncoder, pstParams, &Encoder::chr);
}

ZEV_V_API int32_t ZEV_V_Encoder_GetChrStatistics(ZEV_V_HANDLE hEncoder,
                                                 ZEV_V_ENCODER_CHR_STAT *pstStat)
{
    ZV_FAIL_POINT();
    return ReadRecord(hEncoder, Kind::kEncoder, pstStat, &Encoder::ChrStats);
}

}  // extern "C"
