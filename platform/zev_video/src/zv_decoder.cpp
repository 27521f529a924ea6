// Decoders. A media decoder reassembles the RTP of one stream into coded frames (by RTP time
// and marker), checks them, and shows the decoded pictures on its renders and its hook; a
// loss drops the frame, asks the far end for a key frame through the connected feedback
// encoder and waits for that key frame. Every second, and at once when it fell, it reports its
// receive-bandwidth estimate (message 620, zv_estimator.cpp). Both roles read RTCP about the
// connected encoder's stream: reports, TMMBR, TMMBN, FIR and PLI.

#include "zv_core.h"
#include "zv_coded.h"
#include "zv_rtp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zv {
namespace {

constexpr size_t kMaxCodedFrame = 8u << 20;
constexpr auto kFirRepeat = std::chrono::milliseconds(500);
// A sequence number this far ahead of the one expected is a loss, this far behind a late or
// repeated packet; farther either way it is a stray or a sender that started over.
constexpr uint16_t kMaxDropout = 3000;
constexpr uint16_t kMaxMisorder = 100;
// How long a packet after a missing one waits for it: mobile paths reorder by well over 100 ms.
constexpr auto kReorderWindow = std::chrono::milliseconds(250);
// The most packets held at once (about 1.5 MB); more take the missing ones as lost at once.
constexpr size_t kMaxHeld = 1024;

int64_t Micros(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

uint32_t NtpMiddleNow()
{
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    uint64_t sec = static_cast<uint64_t>(us / 1000000) + 2208988800u;
    uint64_t frac = (static_cast<uint64_t>(us % 1000000) << 32) / 1000000;
    return static_cast<uint32_t>((sec << 16) | (frac >> 16));
}

// Collects what a compound says; applied once the whole compound checked out.
struct Collected : RtcpSink {
    struct Sr {
        uint32_t sender;
        SenderInfo info;
    };
    struct Item {
        uint32_t ssrc;
        uint64_t bps;
    };
    std::vector<Sr> srs;
    std::vector<ReportBlock> blocks;
    std::vector<Item> tmmbr, tmmbn;
    std::vector<uint32_t> firs, plis;
    void OnSenderReport(uint32_t sender, const SenderInfo &info) override
    {
        srs.push_back({sender, info});
    }
    void OnReportBlock(uint32_t, const ReportBlock &b) override { blocks.push_back(b); }
    void OnTmmbr(uint32_t, uint32_t ssrc, uint64_t bps) override { tmmbr.push_back({ssrc, bps}); }
    void OnTmmbn(uint32_t, uint32_t ssrc, uint64_t bps) override { tmmbn.push_back({ssrc, bps}); }
    void OnFir(uint32_t, uint32_t ssrc) override { firs.push_back(ssrc); }
    void OnPli(uint32_t, uint32_t media) override { plis.push_back(media); }
};

}  // namespace

Decoder::Decoder(uint32_t mode, uint32_t role)
    : StreamSource(Kind::kDecoder, ZEV_V_HOOK_DECODER_OUTPUT), mode_(mode), role_(role)
{
    gate_.Close();  // no packet and no callback before Start
}

void Decoder::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(mu);
        started_ = false;
    }
    gate_.Close();
    hook.Set(nullptr, 0);
    std::shared_ptr<Encoder> enc = Peer();
    if (enc && enc->Peer().get() == this) {
        enc->SetPeer(nullptr);
    }
    SetPeer(nullptr);
}

int32_t Decoder::Start()
{
    std::lock_guard<std::mutex> lock(mu);
    if (started_) {
        return ZEV_V_ERR_STATE;
    }
    started_ = true;
    waitKey_ = true;
    keyAsked_ = false;
    frameActive_ = false;
    second_.Restart(Clock::now());
    secondLost_ = secondExpected_ = 0;
    estimator_ = RateEstimator();
    gate_.Open();
    return ZEV_V_OK;
}

int32_t Decoder::Stop()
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

void Decoder::SetPeer(const std::shared_ptr<Encoder> &enc)
{
    std::lock_guard<std::mutex> lock(mu);
    peer_ = enc;
}

std::shared_ptr<Encoder> Decoder::Peer()
{
    std::lock_guard<std::mutex> lock(mu);
    return peer_.lock();
}

int32_t Decoder::Input(const uint8_t *pkt, uint32_t len, bool rtcp)
{
    // Packets of one decoder are taken one at a time, with the callbacks they cause, so
    // pictures leave in order.
    std::lock_guard<std::recursive_mutex> order(inputMu_);
    GatePass pass(gate_);
    if (!pass) {
        return ZEV_V_ERR_STATE;
    }
    if (rtcp) {
        Collected c;
        if (!ParseRtcp(pkt, len, c)) {
            std::lock_guard<std::mutex> lock(mu);
            badPackets_++;
            return ZEV_V_ERR_BAD_DATA;
        }
        std::shared_ptr<Encoder> enc = Peer();
        const uint32_t encSsrc = enc ? enc->SenderSsrc() : 0;
        {
            std::lock_guard<std::mutex> lock(mu);
            rtcp_++;
        }
        for (auto &sr : c.srs) {
            NoteSenderReport(sr.sender, sr.info);
        }
        if (!enc) {
            return ZEV_V_OK;
        }
        const uint32_t now = NtpMiddleNow();
        for (auto &b : c.blocks) {
            if (b.ssrc == encSsrc) {
                uint32_t rtt = 0;
                if (b.lsr != 0) {
                    uint32_t units = now - b.lsr - b.dlsr;  // 1/65536 s
                    rtt = units < 0x80000000u
                              ? static_cast<uint32_t>(static_cast<uint64_t>(units) * 1000 >> 16)
                              : 0;
                }
                NoteFarEndReport(b, rtt);
            }
        }
        for (auto &t : c.tmmbr) {
            if (t.ssrc == encSsrc) {
                enc->SetTmmbr(t.bps);
                NoteTmmbr(t.bps);
            }
        }
        for (auto &t : c.tmmbn) {
            if (t.ssrc == encSsrc) {
                NoteTmmbn();
            }
        }
        for (uint32_t s : c.firs) {
            if (s == encSsrc) {
                enc->RequestKeyFrame();
                NoteKeyRequest();
            }
        }
        for (uint32_t s : c.plis) {
            if (s == encSsrc) {
                enc->RequestKeyFrame();
                NoteKeyRequest();
            }
        }
        return ZEV_V_OK;
    }
    if (role_ != ZEV_V_ROLE_MEDIA) {
        return ZEV_V_ERR_UNSUPPORTED;
    }
    std::vector<Decoded> out;
    bool needFir = false;
    int32_t ret = InputRtp(pkt, len, &out, &needFir);
    Deliver(&out, needFir);
    return ret;
}

// Under inputMu_, without mu.
void Decoder::Deliver(std::vector<Decoded> *out, bool needFir)
{
    uint32_t ssrc;
    bool sendFir = false;
    {
        std::lock_guard<std::mutex> lock(mu);
        ssrc = remoteSsrc_;
        const Clock::time_point now = Clock::now();
        if (needFir && (!keyAsked_ || now - lastFir_ >= kFirRepeat)) {
            sendFir = true;
            keyAsked_ = true;
            lastFir_ = now;
            firs_++;
        }
    }
    if (sendFir) {
        RequestKey(ssrc);
    }
    for (auto &d : *out) {
        if (d.sizeChanged) {
            uint32_t word = (d.pic->width & 0xFFFF) | (d.pic->height << 16);
            RaiseMessage(ZEV_V_MSG_DECODE_SIZE_CHANGED, this, &word);
        }
        if (d.answeredRequest) {
            uint32_t word = ssrc;
            RaiseMessage(ZEV_V_MSG_IDR_RECIEVE, this, &word);
        }
        hook.Call(*d.pic);
        ShowOnRenders(d.pic);
    }
}

void Decoder::RequestKey(uint32_t ssrc)
{
    std::shared_ptr<Encoder> enc = Peer();
    if (enc && enc->Role() == ZEV_V_ROLE_RTCP) {
        enc->SendFir(ssrc != 0 ? ssrc : enc->MediaSsrc());
    }
    uint32_t word = ssrc;
    RaiseMessage(ZEV_V_MSG_IDR_REQUEST, this, &word);
}

void Decoder::LoseSync(bool *needFir)
{
    waitKey_ = true;
    *needFir = true;
}

// Under inputMu_; takes mu itself.
int32_t Decoder::InputRtp(const uint8_t *pkt, uint32_t len, std::vector<Decoded> *out,
                          bool *needFir)
{
    RtpPacket p;
    std::lock_guard<std::mutex> lock(mu);
    if (!ParseRtp(pkt, len, &p)) {
        badPackets_++;
        return ZEV_V_ERR_BAD_DATA;
    }
    if (p.payloadLen == 0 || (payloadTypes.any() && !payloadTypes.test(p.payloadType))) {
        // Not media of this decoder (a keep-alive, padding alone, another payload type): it
        // leaves the stream's numbering, loss figures and frame untouched.
        ignoredPackets_++;
        return ZEV_V_OK;
    }
    rtp_++;
    bytes_ += len;
    second_.AddBytes(len);
    const Clock::time_point now = Clock::now();
    if (!haveSeq_ || p.ssrc != remoteSsrc_) {
        // A new stream: its numbering starts here and it needs a key frame.
        remoteSsrc_ = p.ssrc;
        StartNumbering(p.seq);
        Hold(p, pkt, len, now);
        Release(now, out, needFir);
        return ZEV_V_OK;
    }
    const uint16_t gap = static_cast<uint16_t>(p.seq - nextSeq_);
    if (gap < kMaxDropout) {
        haveHeld_ = false;
        Hold(p, pkt, len, now);
        Release(now, out, needFir);
        return ZEV_V_OK;
    }
    if (gap >= 0x10000 - kMaxMisorder - 1) {
        return ZEV_V_OK;  // late or repeated: its frame is decided already
    }
    // Far from the number expected: a stray packet, or the first of a sender that started
    // over on this SSRC. Its successor next decides; it is kept until then.
    if (!haveHeld_ || p.seq != static_cast<uint16_t>(heldSeq_ + 1)) {
        held_.assign(pkt, pkt + len);
        heldSeq_ = p.seq;
        haveHeld_ = true;
        return ZEV_V_OK;
    }
    // Two in a row: the sender started over. Its numbering and frames start at the kept packet.
    haveHeld_ = false;
    restarts_++;
    RtpPacket first;
    (void)ParseRtp(held_.data(), static_cast<uint32_t>(held_.size()), &first);  // took it before
    StartNumbering(first.seq);
    Hold(first, held_.data(), static_cast<uint32_t>(held_.size()), now);
    Hold(p, pkt, len, now);
    Release(now, out, needFir);
    return ZEV_V_OK;
}

// Under mu.
void Decoder::StartNumbering(uint16_t seq)
{
    haveSeq_ = true;
    haveHeld_ = false;
    baseSeq_ = seq;
    maxSeq_ = seq;
    cycles_ = 0;
    received_ = 0;
    expectedPrior_ = receivedPrior_ = 0;
    nextSeq_ = seq;
    extNext_ = 0;
    reorder_.clear();
    frameActive_ = false;
    haveTransit_ = false;
    waitKey_ = true;
    estimator_.RestartDelay();
}

// Under mu: a packet of the stream at or after the next number, kept until its turn.
void Decoder::Hold(const RtpPacket &p, const uint8_t *pkt, uint32_t len, Clock::time_point now)
{
    const uint32_t key = extNext_ + static_cast<uint16_t>(p.seq - nextSeq_);
    if (reorder_.count(key) != 0) {
        return;  // repeated
    }
    NoteArrival(p, len, now);
    reorder_[key] = Held{std::vector<uint8_t>(pkt, pkt + len), now};
}

// Under mu: takes the held packets in sequence; past a missing number only once the packet after
// it has waited out the reorder window (or too many are held), the missing ones then lost.
void Decoder::Release(Clock::time_point now, std::vector<Decoded> *out, bool *needFir)
{
    while (!reorder_.empty()) {
        auto it = reorder_.begin();
        if (it->first != extNext_ && now - it->second.at < kReorderWindow &&
            reorder_.size() <= kMaxHeld) {
            return;
        }
        const uint32_t key = it->first;
        const Held held = std::move(it->second);
        reorder_.erase(it);
        RtpPacket p;
        (void)ParseRtp(held.bytes.data(), static_cast<uint32_t>(held.bytes.size()), &p);
        TakeMedia(p, out, needFir);
        extNext_ = key + 1;
    }
}

// Under mu: the interarrival jitter (RFC 3550, A.8), in RTP units, and the estimate's
// arrivals, as packets arrive.
void Decoder::NoteArrival(const RtpPacket &p, uint32_t len, Clock::time_point now)
{
    estimator_.OnPacket(Micros(now), p.timestamp, len);
    const int64_t arrival =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() * 9 /
        100;
    const int64_t transit = arrival - static_cast<int64_t>(p.timestamp);
    if (haveTransit_) {
        double d = std::fabs(static_cast<double>(transit - lastTransit_));
        if (d < 90000.0 * 60) {
            jitter_ += (d - jitter_) / 16.0;
        }
    }
    lastTransit_ = transit;
    haveTransit_ = true;
}

// Under mu: a packet in sequence (after a gap or not).
int32_t Decoder::TakeMedia(const RtpPacket &p, std::vector<Decoded> *out, bool *needFir)
{
    const uint16_t gap = static_cast<uint16_t>(p.seq - nextSeq_);
    estimator_.OnSequence(gap);
    if (gap != 0) {
        lost_ += gap;
        secondLost_ += gap;
        secondExpected_ += gap;
        LoseSync(needFir);
    }
    if (p.seq < maxSeq_) {
        cycles_ += 0x10000;  // the 16-bit number wrapped
    }
    maxSeq_ = p.seq;
    nextSeq_ = static_cast<uint16_t>(p.seq + 1);
    received_++;
    secondExpected_++;

    if (frameActive_ && p.timestamp != frameTs_) {
        // The frame before lost its last packet.
        droppedFrames_++;
        frameActive_ = false;
        LoseSync(needFir);
    }
    if (!frameActive_) {
        frameActive_ = true;
        frameTs_ = p.timestamp;
        frameBroken_ = gap != 0;
        frame_.clear();
    } else if (gap != 0) {
        frameBroken_ = true;
    }
    if (!frameBroken_) {
        if (frame_.size() + p.payloadLen > kMaxCodedFrame) {
            frameBroken_ = true;
        } else {
            frame_.insert(frame_.end(), p.payload, p.payload + p.payloadLen);
        }
    }
    if (p.marker) {
        FinishFrame(out, needFir);
    }
    return ZEV_V_OK;
}

// Under mu.
void Decoder::FinishFrame(std::vector<Decoded> *out, bool *needFir)
{
    frameActive_ = false;
    if (frameBroken_) {
        droppedFrames_++;
        LoseSync(needFir);
        return;
    }
    CodedHeader h;
    if (!ParseCodedFrame(frame_.data(), frame_.size(), &h)) {
        badFrames_++;
        LoseSync(needFir);
        return;
    }
    if (!h.key && waitKey_) {
        droppedFrames_++;
        *needFir = true;
        return;
    }
    Decoded d;
    if (h.key) {
        d.answeredRequest = waitKey_ && keyAsked_;
        waitKey_ = false;
        keyAsked_ = false;
    }
    d.pic = MakePattern(pool_, h.width, h.height, h.number, h.canonical ? &h.pictureCrc : nullptr);
    d.sizeChanged = !haveSize_ || h.width != width_ || h.height != height_;
    haveSize_ = true;
    width_ = h.width;
    height_ = h.height;
    frames_++;
    second_.AddFrame();
    lastNumber_ = h.number;
    frameBytes_ += frame_.size();
    out->push_back(std::move(d));
}

void Decoder::Tick(Clock::time_point now)
{
    if (role_ == ZEV_V_ROLE_MEDIA) {
        // Packets held after a missing one whose reorder window ran out while nothing came.
        std::lock_guard<std::recursive_mutex> order(inputMu_);
        GatePass pass(gate_);
        if (pass) {
            std::vector<Decoded> out;
            bool needFir = false;
            {
                std::lock_guard<std::mutex> lock(mu);
                Release(now, &out, &needFir);
            }
            Deliver(&out, needFir);
        }
    }
    uint32_t estimate;
    bool resendFir = false;
    uint32_t ssrc;
    {
        std::lock_guard<std::mutex> lock(mu);
        if (!started_) {
            return;
        }
        const bool fell = estimator_.Update(Micros(now));
        const bool second = second_.Roll(now);
        if (second) {
            lastLoss_ = secondExpected_ == 0 ? 0.0f
                                             : 100.0f * static_cast<float>(secondLost_) /
                                                   static_cast<float>(secondExpected_);
            secondLost_ = secondExpected_ = 0;
            if (waitKey_ && keyAsked_ && now - lastFir_ >= std::chrono::seconds(1)) {
                resendFir = true;
                lastFir_ = now;
                firs_++;
            }
        }
        // A fallen estimate goes out at once: the sender's queue at the bottleneck grows until
        // it hears of it.
        if (!second && !fell) {
            return;
        }
        // Until a second of packets came, what came and a quarter more.
        estimate = estimator_.HaveEstimate() ? estimator_.EstimateKbps()
                                             : second_.Kbps() + second_.Kbps() / 4;
        uint32_t cap = Eng().bandwidthCap.load();
        if (cap != 0) {
            estimate = std::min(estimate, cap);
        }
        lastEstimate_ = estimate;
        ssrc = remoteSsrc_;
    }
    if (role_ != ZEV_V_ROLE_MEDIA) {
        return;
    }
    std::lock_guard<std::recursive_mutex> order(inputMu_);
    GatePass pass(gate_);
    if (!pass) {
        return;
    }
    if (resendFir) {
        RequestKey(ssrc);
    }
    RaiseMessage(ZEV_V_MSG_BITRATE_REPORT, this, &estimate);
}

bool Decoder::MakeReport(ReportBlock *b, uint32_t fallbackSsrc)
{
    std::lock_guard<std::mutex> lock(mu);
    *b = ReportBlock();
    if (!haveSeq_) {
        b->ssrc = fallbackSsrc;
        return fallbackSsrc != 0;
    }
    // Reception figures of RFC 3550, A.3.
    const uint32_t extMax = cycles_ + maxSeq_;
    const uint32_t expected = extMax - baseSeq_ + 1;
    const int64_t lost = static_cast<int64_t>(expected) - received_;
    const uint32_t expectedInterval = expected - expectedPrior_;
    const uint32_t receivedInterval = received_ - receivedPrior_;
    expectedPrior_ = expected;
    receivedPrior_ = received_;
    const int64_t lostInterval = static_cast<int64_t>(expectedInterval) - receivedInterval;
    b->ssrc = remoteSsrc_;
    b->fractionLost = expectedInterval == 0 || lostInterval <= 0
                          ? 0
                          : static_cast<uint8_t>((lostInterval << 8) / expectedInterval);
    b->cumulativeLost =
        static_cast<uint32_t>(std::min<int64_t>(std::max<int64_t>(lost, 0), 0x7FFFFF));
    b->highestSeq = extMax;
    b->jitter = static_cast<uint32_t>(jitter_);
    if (lsr_ != 0) {
        auto since = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - lsrAt_);
        b->lsr = lsr_;
        b->dlsr = static_cast<uint32_t>((static_cast<uint64_t>(since.count()) << 16) / 1000000);
    }
    return true;
}

void Decoder::NoteSenderReport(uint32_t ssrc, const SenderInfo &info)
{
    std::lock_guard<std::mutex> lock(mu);
    if (role_ == ZEV_V_ROLE_MEDIA && ssrc == remoteSsrc_ && ssrc != 0) {
        lsr_ = (info.ntpSec << 16) | (info.ntpFrac >> 16);
        lsrAt_ = Clock::now();
    }
}

void Decoder::NoteFarEndReport(const ReportBlock &b, uint32_t rttMs)
{
    std::lock_guard<std::mutex> lock(mu);
    send_.fLossRate = static_cast<float>(b.fractionLost) * 100.0f / 256.0f;
    send_.uiCumulativeLost = b.cumulativeLost;
    send_.uiHighestSeq = b.highestSeq;
    send_.uiJitter = b.jitter;
    send_.uiDelay = rttMs;
    send_.uiReports++;
}

void Decoder::NoteTmmbr(uint64_t bps)
{
    std::lock_guard<std::mutex> lock(mu);
    send_.uiTmmbrKbps = static_cast<uint32_t>(std::min<uint64_t>(bps / 1000, 0xFFFFFFFFu));
}

void Decoder::NoteTmmbn()
{
    std::lock_guard<std::mutex> lock(mu);
    send_.uiTmmbnCount++;
}

void Decoder::NoteKeyRequest()
{
    std::lock_guard<std::mutex> lock(mu);
    send_.uiKeyRequests++;
}

void Decoder::RecvStats(ZEV_V_DECODER_RECV_STAT *st)
{
    std::lock_guard<std::mutex> lock(mu);
    memset(st, 0, sizeof(*st));
    st->fFrameRate = static_cast<float>(std::lround(second_.Fps()));
    st->uiWidth = width_;
    st->uiHeight = height_;
    st->uiBitRate = second_.Kbps();
    st->fLossRate = lastLoss_;
    st->uiFrames = frames_;
    st->uiJitter = static_cast<uint32_t>(jitter_);
    st->fAverageFrames =
        frames_ == 0 ? 0.0f : static_cast<float>(frameBytes_) / static_cast<float>(frames_);
    st->uiLostPackets = lost_;
    st->uiPackets = rtp_;
    st->uiBadFrames = badFrames_;
    st->uiDroppedFrames = droppedFrames_;
    st->uiKeyRequests = firs_;
    st->uiLastFrameNumber = lastNumber_;
    st->uiRtcpPackets = rtcp_;
}

void Decoder::SendStats(ZEV_V_DECODER_SEND_STAT *st)
{
    std::lock_guard<std::mutex> lock(mu);
    *st = send_;
    st->uiAssignedKbps = assigned;
}

void Decoder::ChrStats(ZEV_V_DECODER_CHR_STAT *st)
{
    std::lock_guard<std::mutex> lock(mu);
    memset(st, 0, sizeof(*st));
    st->uiFrames = frames_;
    st->uiLostPackets = lost_;
    st->uiBadFrames = badFrames_;
    st->uiPackets = rtp_;
    st->ullBytes = bytes_;
    st->ullFrameBytes = frameBytes_;
}

uint32_t Decoder::RemoteSsrc()
{
    std::lock_guard<std::mutex> lock(mu);
    return remoteSsrc_;
}

void Decoder::SimInfo(ZEV_VIDEO_SIM_DECODER *info)
{
    std::lock_guard<std::mutex> lock(mu);
    info->uiRole = role_;
    info->uiChannelMode = mode_;
    info->bStarted = started_ ? 1 : 0;
    info->stParams = params;
    info->uiParamsCalls = paramsCalls;
    info->stJb = jb;
    info->uiArq = arq;
    info->uiFirMethod = firMethod;
    info->bPxtEnable = pxtEnable;
    info->stPxt = pxt;
    info->stChr = chr;
    info->uiHarqId = harqId;
    info->hEncoder = peer_.lock().get();
    info->bHook = hook.IsSet() ? 1 : 0;
    info->uiRemoteSsrc = remoteSsrc_;
    info->uiFrames = frames_;
    info->uiBadFrames = badFrames_;
    info->uiDroppedFrames = droppedFrames_;
    info->uiLostPackets = lost_;
    info->uiRtpPackets = rtp_;
    info->uiRtcpPackets = rtcp_;
    info->uiBadPackets = badPackets_;
    info->uiIgnoredPackets = ignoredPackets_;
    info->uiLastEstimateKbps = lastEstimate_;
    info->uiRestarts = restarts_;
}

}  // namespace zv

using namespace zv;

namespace {

std::shared_ptr<Decoder> FindDecoder(ZEV_V_HANDLE h)
{
    return Find<Decoder>(h, Kind::kDecoder);
}

template <class R>
int32_t StoreDecoder(ZEV_V_HANDLE h, const R *record, R Decoder::*field)
{
    return StoreRecord<Decoder>(h, Kind::kDecoder, record, field);
}

template <class T, class Fn>
int32_t WithDecoder(ZEV_V_HANDLE h, const T *record, Fn fn)
{
    return OnObject<Decoder>(h, Kind::kDecoder, record, [&](Decoder &d) {
        std::lock_guard<std::mutex> lock(d.mu);
        return fn(d);
    });
}

}  // namespace

extern "C" {

ZEV_V_API int32_t ZEV_V_Decoder_Create(ZEV_V_HANDLE *phDecoder, uint32_t uiChannelMode,
                                       uint32_t uiRole)
{
    ZV_FAIL_POINT();
    return CreateCoder<Decoder>(phDecoder, uiChannelMode, uiRole);
}

ZEV_V_API int32_t ZEV_V_Decoder_Delete(ZEV_V_HANDLE hDecoder)
{
    ZV_FAIL_POINT();
    return RemoveObject(hDecoder, Kind::kDecoder) ? ZEV_V_OK : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZEV_V_Decoder_Start(ZEV_V_HANDLE hDecoder)
{
    ZV_FAIL_POINT();
    return Act(hDecoder, Kind::kDecoder, &Decoder::Start);
}

ZEV_V_API int32_t ZEV_V_Decoder_Stop(ZEV_V_HANDLE hDecoder)
{
    ZV_FAIL_POINT();
    return Act(hDecoder, Kind::kDecoder, &Decoder::Stop);
}

ZEV_V_API int32_t ZEV_V_Decoder_SetParams(ZEV_V_HANDLE hDecoder,
                                          const ZEV_V_DECODER_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    if (pstParams != nullptr) {
        if (pstParams->uiCodecType != 2000 && pstParams->uiCodecType != 2030) {
            return ZEV_V_ERR_UNSUPPORTED;
        }
        if (pstParams->uiWidth > kMaxSide || pstParams->uiHeight > kMaxSide ||
            pstParams->uiPayloadType > 127) {
            return ZEV_V_ERR_PARAM;
        }
    }
    return WithDecoder(hDecoder, pstParams, [&](Decoder &d) {
        d.params = *pstParams;
        d.paramsCalls++;
        d.payloadTypes.set(pstParams->uiPayloadType);
        return ZEV_V_OK;
    });
}

ZEV_V_API int32_t ZEV_V_Decoder_SetJBParam(ZEV_V_HANDLE hDecoder, const ZEV_V_JB_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    return StoreDecoder(hDecoder, pstParams, &Decoder::jb);
}

ZEV_V_API int32_t ZEV_V_Decoder_SetArqParams(ZEV_V_HANDLE hDecoder, uint32_t uiValue)
{
    ZV_FAIL_POINT();
    return WithDecoder(hDecoder, &uiValue, [&](Decoder &d) {
        d.arq = uiValue;
        return ZEV_V_OK;
    });
}

ZEV_V_API int32_t ZEV_V_Decoder_SetFirParams(ZEV_V_HANDLE hDecoder, uint32_t uiMethod)
{
    ZV_FAIL_POINT();
    return WithDecoder(hDecoder, &uiMethod, [&](Decoder &d) {
        d.firMethod = uiMethod;
        return ZEV_V_OK;
    });
}

ZEV_V_API int32_t ZEV_V_Decoder_SetAssignedTMMBR(ZEV_V_HANDLE hDecoder, uint32_t uiBitRate)
{
    ZV_FAIL_POINT();
    auto dec = FindDecoder(hDecoder);
    if (!dec) {
        return ZEV_V_ERR_HANDLE;
    }
    std::shared_ptr<Encoder> enc = dec->Peer();
    if (!enc) {
        return ZEV_V_ERR_STATE;
    }
    {
        std::lock_guard<std::mutex> lock(dec->mu);
        dec->assigned = uiBitRate;
    }
    enc->SetAssigned(uiBitRate);
    return ZEV_V_OK;
}

ZEV_V_API int32_t ZEV_V_Decoder_SetHighExtAttribute(ZEV_V_HANDLE hDecoder, uint32_t uiAttribute,
                                                    const void *pValue, uint32_t uiSize)
{
    ZV_FAIL_POINT();
    if (pValue == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    if (uiAttribute != ZEV_V_DECODER_RTPHEADEXT_HARQ_ID) {
        return ZEV_V_ERR_UNSUPPORTED;
    }
    uint8_t id;
    if (uiSize != sizeof(id)) {
        return ZEV_V_ERR_PARAM;
    }
    memcpy(&id, pValue, sizeof(id));
    if (id > 14) {
        return ZEV_V_ERR_PARAM;
    }
    return WithDecoder(hDecoder, &id, [&](Decoder &d) {
        d.harqId = id;
        return ZEV_V_OK;
    });
}

ZEV_V_API int32_t ZEV_V_Decoder_SetPXTParam(ZEV_V_HANDLE hDecoder, uint32_t bEnable,
                                            const ZEV_V_PXT_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    return WithDecoder(hDecoder, pstParams, [&](Decoder &d) {
        d.pxtEnable = bEnable;
        d.pxt = *pstParams;
        return ZEV_V_OK;
    });
}

ZEV_V_API int32_t ZEV_V_Decoder_SetChrParams(ZEV_V_HANDLE hDecoder,
                                             const ZEV_V_CODER_CHR_PARAMS *pstParams)
{
    ZV_FAIL_POINT();
    return StoreDecoder(hDecoder, pstParams, &Decoder::chr);
}

ZEV_V_API int32_t ZEV_V_Decoder_InputPacket(ZEV_V_HANDLE hDecoder, const uint8_t *pucPkt,
                                            uint32_t uiLen, uint32_t uiIsRtcp)
{
    ZV_FAIL_POINT();
    if (pucPkt == nullptr || uiLen == 0 || uiIsRtcp > 1) {
        return ZEV_V_ERR_PARAM;
    }
    auto dec = FindDecoder(hDecoder);
    return dec ? dec->Input(pucPkt, uiLen, uiIsRtcp == 1) : ZEV_V_ERR_HANDLE;
}

ZEV_V_API int32_t ZEV_V_Decoder_GetRecvStatistics(ZEV_V_HANDLE hDecoder,
                                                  ZEV_V_DECODER_RECV_STAT *pstStat)
{
    ZV_FAIL_POINT();
    return ReadRecord(hDecoder, Kind::kDecoder, pstStat, &Decoder::RecvStats);
}

ZEV_V_API int32_t ZEV_V_Decoder_GetSendStatistics(ZEV_V_HANDLE hDecoder,
                                                  ZEV_V_DECODER_SEND_STAT *pstStat)
{
    ZV_FAIL_POINT();
    return ReadRecord(hDecoder, Kind::kDecoder, pstStat, &Decoder::SendStats);
}

ZEV_V_API int32_t ZEV_V_Decoder_GetChrStatistics(ZEV_V_HANDLE hDecoder,
                                                 ZEV_V_DECODER_CHR_STAT *pstStat)
{
    ZV_FAIL_POINT();
    return ReadRecord(hDecoder, Kind::kDecoder, pstStat, &Decoder::ChrStats);
}

ZEV_V_API int32_t ZEV_V_Decoder_GetVideoProfileInfo(ZEV_V_HANDLE hDecoder, uint32_t *puiProfile)
{
    ZV_FAIL_POINT();
    if (puiProfile == nullptr) {
        return ZEV_V_ERR_PARAM;
    }
    auto dec = FindDecoder(hDecoder);
    if (!dec) {
        return ZEV_V_ERR_HANDLE;
    }
    *puiProfile = 66;  // the synthetic code has one profile: constrained baseline
    return ZEV_V_OK;
}

}  // extern "C"
