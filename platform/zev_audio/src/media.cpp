// The media paths: every tick the microphone feeds the sending channels' encoders and the
// playing channels' decoders feed the speaker; received RTP goes to the jitter buffer and
// received RTCP to the reports.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine.h"
#include "rtcp.h"
#include "rtp.h"
#include "stats.h"

namespace zev {
namespace {

constexpr uint64_t kRtcpIntervalUs = 1000000;

}  // namespace

OutPacket &NewOut(Engine &e, Channel &ch, _ZEV_PACK_TYPE_ENUM kind)
{
    e.outbox.emplace_back();
    OutPacket &p = e.outbox.back();
    p.pfnSend = ch.pfnSend;
    p.pContext = ch.pSendContext;
    p.iChannel = ch.id;
    p.enKind = kind;
    return p;
}

bool SealOutgoing(Engine &e, Channel &ch, bool rtcp)
{
    OutPacket &out = e.outbox.back();
    if (!rtcp && out.data.size() > kRtpHeaderLen && HookRegistered(true)) {
        if (EncryptPayload(e, out.data.data() + kRtpHeaderLen, out.data.size() - kRtpHeaderLen,
                           &ch.hookBuf) != ZEV_OK) {
            ++ch.stats.uiCryptoHookRefused;
            e.outbox.pop_back();
            return false;
        }
        out.data.resize(kRtpHeaderLen);
        out.data.insert(out.data.end(), ch.hookBuf.begin(), ch.hookBuf.end());
    }
    SrtpDirection &srtp = ch.srtpSend;
    if (srtp.Blocked()) {
        srtp.CountBlocked();
        e.outbox.pop_back();
        return false;
    }
    if (!srtp.On()) {
        return true;
    }
    int len = static_cast<int>(out.data.size());
    out.data.resize(out.data.size() + SRTP_MAX_TRAILER_LEN + 4);
    if (srtp.Protect(out.data.data(), &len, rtcp) != srtp_err_status_ok) {
        e.outbox.pop_back();
        return false;
    }
    out.data.resize(static_cast<size_t>(len));
    ++ch.stats.uiSrtpProtected;
    return true;
}

namespace {

std::string TapPath(const Engine &e, const Channel &ch, const char *leaf)
{
    return e.devices.tapDir + "/ch" + std::to_string(ch.id) + "_" + leaf;
}

// A tap WAV per rate: a new rate finishes the file and starts "<leaf>_<rate>.wav".
void TapPcm(Engine &e, Channel &ch, std::unique_ptr<DeviceFile> &w, const char *leaf, int32_t rate,
            const int16_t *pcm, size_t n)
{
    if (e.devices.tapDir.empty() || n == 0) {
        return;
    }
    if (w && w->Rate() != rate) {
        w.reset();
    }
    if (!w) {
        std::string name = std::string(leaf) + "_" + std::to_string(rate) + ".wav";
        w = DeviceFile::Wav(TapPath(e, ch, name.c_str()), rate);
    }
    w->Write(pcm, n);  // queued for the file's own thread
}

// Queues one RTP packet of the channel's payload bytes [begin, end) at timestamp ts.
void SendPiece(Engine &e, Channel &ch, size_t begin, size_t end, uint32_t ts)
{
    const size_t len = end - begin;
    bool sealed = true;
    if (ch.pfnSend != nullptr) {
        OutPacket &out = NewOut(e, ch, ZEV_PACK_RTP);
        out.data.resize(kRtpHeaderLen + len);
        WriteRtpHeader(out.data.data(), ch.bMarkerNext,
                       static_cast<uint8_t>(ch.stSendCodec.iPayloadType), ch.usSeq, ts, ch.uiSsrc);
        std::memcpy(out.data.data() + kRtpHeaderLen, ch.payload.data() + begin, len);
        sealed = SealOutgoing(e, ch, false);
    }
    ch.bMarkerNext = false;
    ++ch.usSeq;
    // A packet the protection refused (SRTP asked for without a session, a hook's refusal) was
    // never sent: neither the statistics nor the sender report count it.
    if (!sealed) {
        return;
    }
    ++ch.stats.uiPacketsSent;
    ch.stats.uiBytesSent += static_cast<uint32_t>(len);
    ch.bSentSinceReport = true;
}

// Encodes every whole packet in the channel's send buffer and queues it for the transport: one
// RTP packet per payload the encoder cut from it, each at the timestamp of its first frame.
void SendPackets(Engine &e, Channel &ch)
{
    Encoder &enc = *ch.encoder;
    size_t packet = static_cast<size_t>(enc.PacketSize());
    const uint64_t rate = static_cast<uint64_t>(enc.SampleRate());
    uint32_t tsStep = static_cast<uint32_t>(static_cast<uint64_t>(packet) * ch.uiSendClock / rate);
    const uint64_t frameTs = static_cast<uint64_t>(enc.FrameSize()) * ch.uiSendClock;
    size_t used = 0;
    while (ch.sendFifo.size() - used >= packet) {
        const int16_t *pcm = ch.sendFifo.data() + used;
        TapPcm(e, ch, ch.taps.encoderIn, "encoder_in", enc.SampleRate(), pcm, packet);
        used += packet;
        int32_t frames = 0;
        if (enc.EncodePacket(pcm, &ch.payload, &ch.pieces, &frames) != ZEV_OK) {
            TapEvent(e, ch, "encode_error");
            ch.uiTimestamp += tsStep;
            continue;
        }
        ch.stats.uiEncodedFrames += static_cast<uint32_t>(frames);
        if (ch.pieces.empty()) {
            ch.uiTimestamp += tsStep;  // discontinuous transmission: time goes on
            ch.bMarkerNext = true;
            continue;
        }
        for (const PayloadPiece &piece : ch.pieces) {
            // A talk spurt, or a silence description after one, starts after silence
            // (RFC 3551 4.1), also within one packet time.
            ch.bMarkerNext = ch.bMarkerNext || piece.bAfterSilence;
            const uint64_t offset = static_cast<uint64_t>(piece.iFirstFrame) * frameTs / rate;
            SendPiece(e, ch, piece.begin, piece.end,
                      ch.uiTimestamp + static_cast<uint32_t>(offset));
        }
        ch.uiTimestamp += tsStep;
    }
    ch.sendFifo.erase(ch.sendFifo.begin(), ch.sendFifo.begin() + static_cast<std::ptrdiff_t>(used));
}

void FeedSender(Engine &e, Channel &ch)
{
    if (!ch.bSending || !ch.encoder) {
        return;
    }
    const std::vector<int16_t> &mic = e.devices.micBlock;
    ch.micResampler.Convert(mic.data(), mic.size(), e.devices.mic.Rate(), ch.encoder->SampleRate(),
                            &ch.tickSent);
    ShapeSendBlock(e, ch, &ch.tickSent, ch.encoder->SampleRate());
    ch.sendFifo.insert(ch.sendFifo.end(), ch.tickSent.begin(), ch.tickSent.end());
    SendPackets(e, ch);
}

void PlayChannel(Engine &e, Channel &ch, bool *played)
{
    if (!ch.bPlaying || !ch.decoder) {
        return;
    }
    size_t need = static_cast<size_t>(ch.decoder->SampleRate() / 100);
    if (!PlayoutTick(e, ch, need)) {
        return;
    }
    const auto tick = ch.playFifo.begin() + static_cast<std::ptrdiff_t>(need);
    ch.tickPlayed.assign(ch.playFifo.begin(), tick);
    ch.playFifo.erase(ch.playFifo.begin(), tick);
    // What the decoder gave less what playout dropped or passed, as scaled in time.
    TapPcm(e, ch, ch.taps.played, "played", ch.decoder->SampleRate(), ch.tickPlayed.data(),
           ch.tickPlayed.size());
    std::vector<int16_t> scaled(ch.tickPlayed);
    if (ch.fOutputScale != 1.0f) {
        for (int16_t &v : scaled) {
            v = static_cast<int16_t>(
                std::clamp<float>(std::round(v * ch.fOutputScale), -32768.0f, 32767.0f));
        }
    }
    std::vector<int16_t> out;
    ch.spkResampler.Convert(scaled.data(), need, ch.decoder->SampleRate(), e.devices.iSpeakerRate,
                            &out);
    std::vector<int32_t> &mix = e.devices.mix;
    for (size_t i = 0; i < out.size() && i < mix.size(); ++i) {
        mix[i] += out[i];
    }
    *played = true;
}

void SendRtcp(Engine &e, Channel &ch)
{
    if (!ch.bRtcp || (!ch.bSending && !ch.bListening) || ch.pfnSend == nullptr) {
        return;
    }
    uint64_t now = NowUs(e);
    if (ch.ulNextRtcpUs == 0) {
        ch.ulNextRtcpUs = now + kRtcpIntervalUs;
        return;
    }
    if (now < ch.ulNextRtcpUs) {
        return;
    }
    ch.ulNextRtcpUs += kRtcpIntervalUs;
    if (ch.ulNextRtcpUs <= now) {
        ch.ulNextRtcpUs = now + kRtcpIntervalUs;
    }
    SenderInfo sr;
    bool isSr = ch.bSentSinceReport;
    if (isSr) {
        sr.ulNtp = NtpNow(e);
        sr.uiRtpTimestamp = ch.uiTimestamp;
        sr.uiPacketCount = ch.stats.uiPacketsSent;
        sr.uiOctetCount = ch.stats.uiBytesSent;
    }
    ReportBlock block;
    bool haveBlock = MakeReportBlock(e, ch, &block);
    OutPacket &out = NewOut(e, ch, ZEV_PACK_RTCP);
    BuildRtcp(ch.uiSsrc, isSr ? &sr : nullptr, haveBlock ? &block : nullptr, ch.cname, &out.data);
    ch.bSentSinceReport = false;
    if (!SealOutgoing(e, ch, true)) {
        return;
    }
    ++ch.stats.uiRtcpSent;
    ++(isSr ? ch.stats.uiSrSent : ch.stats.uiRrSent);
}

}  // namespace

uint32_t RtpClock(const char *name, int32_t sampleRate, int32_t tsFormat)
{
    if (std::strcmp(name, "G722") == 0) {
        return 8000;  // RFC 3551: G.722 keeps the 8000 Hz clock
    }
    if (strcasecmp(name, "opus") == 0 && tsFormat == 0) {
        return 48000;
    }
    return sampleRate > 0 ? static_cast<uint32_t>(sampleRate) : 8000;
}

void TapDecoded(Engine &e, Channel &ch, const int16_t *pcm, size_t n)
{
    TapPcm(e, ch, ch.taps.decoderOut, "decoder_out", ch.decoder->SampleRate(), pcm, n);
}

void TapEvent(Engine &e, Channel &ch, const char *pszEvent, const std::string &extra)
{
    if (e.devices.tapDir.empty()) {
        return;
    }
    if (!ch.taps.events) {
        ch.taps.events = DeviceFile::Text(TapPath(e, ch, "events.jsonl"));
    }
    std::string line = "{\"ms\":" + std::to_string(NowUs(e) / 1000) +
                       ",\"channel\":" + std::to_string(ch.id) + ",\"event\":\"" + pszEvent + "\"";
    if (!extra.empty()) {
        line += ",";
        line += extra;
    }
    line += "}\n";
    ch.taps.events->Write(line);  // queued for the file's own thread
}

void RunTickLocked(Engine &e)
{
    if (!e.bInitialised) {
        return;
    }
    Devices &d = e.devices;
    bool anySending = false;
    for (auto &kv : e.channels) {
        anySending = anySending || (kv.second->bSending && kv.second->encoder);
    }
    if (anySending || e.micRecorder) {
        d.bMicStarted = true;
    }
    if (d.bMicStarted) {
        d.mic.Read(&d.micBlock);
    } else {
        d.micBlock.clear();
    }
    ShapeMicrophone(e);
    d.mix.assign(static_cast<size_t>(d.iSpeakerRate / 100), 0);
    bool played = false;
    for (auto &kv : e.channels) {
        Channel &ch = *kv.second;
        ch.tickSent.clear();
        ch.tickPlayed.clear();
        FeedSender(e, ch);
        SendDtmfEvents(e, ch);
        PlayChannel(e, ch, &played);
        NoteLossInterval(e, ch);
        RecordChannel(e, ch);
        SendRtcp(e, ch);
        UpdateTimers(e, ch);
    }
    FinishSpeaker(e, &played);
    ExpireHandovers(e);
}

}  // namespace zev
