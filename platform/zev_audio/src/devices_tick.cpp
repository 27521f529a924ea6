// What the device functions add to a tick: microphone and speaker scales and levels, the
// channel's send signal (in-band DTMF, a file played to the remote, input scale, mute), DTMF
// events, recordings and the speaker's file plays.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine.h"
#include "rtp.h"

namespace zev {
namespace {

constexpr int32_t kDtmfToneTicks = 10;  // 100 ms
constexpr int32_t kDtmfGapTicks = 5;    // 50 ms before the next digit
constexpr int32_t kDtmfEndCopies = 3;
constexpr uint8_t kDtmfVolume = 10;  // -10 dBm0

void Scale(std::vector<int16_t> *pcm, float scale)
{
    if (scale == 1.0f) {
        return;
    }
    for (int16_t &v : *pcm) {
        v = static_cast<int16_t>(std::clamp<float>(std::round(v * scale), -32768.0f, 32767.0f));
    }
}

void PushLevel(uint32_t (&levels)[10], uint64_t tick, uint32_t level)
{
    levels[tick % 10] = level;
}

// Writes or hands over what the recorder holds: `sent` and `recv` mixed by mode.
void Flush(Engine &e, Recorder &r)
{
    size_t n = 0;
    std::vector<int16_t> block;
    if (r.iMode == 0) {
        block.swap(r.sent);
        r.recv.clear();
    } else if (r.iMode == 1) {
        block.swap(r.recv);
        r.sent.clear();
    } else {
        // Both sides mixed: as far as both have samples; a side that is silent this tick
        // (not sending or not playing) counts as silence.
        n = std::max(r.sent.size(), r.recv.size());
        r.sent.resize(n, 0);
        r.recv.resize(n, 0);
        block.resize(n);
        for (size_t i = 0; i < n; ++i) {
            block[i] =
                static_cast<int16_t>(std::clamp<int32_t>(r.sent[i] + r.recv[i], -32768, 32767));
        }
        r.sent.clear();
        r.recv.clear();
    }
    if (r.file && r.file->Failed() && !r.bFailureRaised) {
        // The disk took no more (or the file fell too far behind): the stop answers the
        // failure, this tells the host while the call goes on. The data is the channel (-1 for
        // the microphone alone).
        r.bFailureRaised = true;
        int32_t id = r.iChannel;
        QueueNotify(e, ZEV_MEDIA_TRACE_ERROR_NOTIFY, &id, sizeof(id));
    }
    if (r.bPaused || block.empty()) {
        return;
    }
    r.ulSamples += block.size();
    if (r.file) {
        r.file->Write(block.data(), block.size());  // queued for the file's own thread
    } else if (r.pfnCallback != nullptr) {
        e.recordOut.push_back({r.pfnCallback, r.iChannel, r.iRate, std::move(block)});
    }
}

void SendEvent(Engine &e, Channel &ch, bool marker, bool end, uint16_t durationTs)
{
    if (ch.pfnSend == nullptr) {
        return;
    }
    OutPacket &out = NewOut(e, ch, ZEV_PACK_RTP);
    out.data.resize(kRtpHeaderLen + 4);
    WriteRtpHeader(out.data.data(), marker, static_cast<uint8_t>(ch.iDtmfPt), ch.usSeq++,
                   ch.dtmf.uiTimestamp, ch.uiSsrc);
    uint8_t *p = out.data.data() + kRtpHeaderLen;
    // RFC 4733: event (8) | E | R | volume (6) | duration (16).
    p[0] = static_cast<uint8_t>(ch.dtmf.job.iEvent);
    p[1] = static_cast<uint8_t>((end ? 0x80 : 0) | kDtmfVolume);
    Put16(p + 2, durationTs);
    if (SealOutgoing(e, ch, false) && marker) {
        ++ch.stats.uiDtmfSent;
    }
}

}  // namespace

void ShapeMicrophone(Engine &e)
{
    Devices &d = e.devices;
    if (d.micBlock.empty()) {
        PushLevel(e.auiInputLevels, e.ulTicks, 0);
        return;
    }
    if (e.micRecorder) {
        Recorder &r = *e.micRecorder;
        r.sentResampler.Convert(d.micBlock.data(), d.micBlock.size(), d.mic.Rate(), r.iRate,
                                &r.sent);
        Flush(e, r);
    }
    Scale(&d.micBlock, e.fMicScale);
    PushLevel(e.auiInputLevels, e.ulTicks, Level(d.micBlock.data(), d.micBlock.size()));
}

void ShapeSendBlock(Engine &e, Channel &ch, std::vector<int16_t> *block, int32_t rate)
{
    DtmfSender &dt = ch.dtmf;
    if (dt.bActive && !dt.job.bOutBand && dt.iTick < kDtmfToneTicks) {
        size_t offset = static_cast<size_t>(dt.iTick) * static_cast<size_t>(rate / 100);
        AddDtmfTone(dt.job.iEvent, rate, offset, block->data(), block->size());
    }
    if (ch.remotePlay) {
        std::vector<int16_t> file;
        bool more = PullPlay(*ch.remotePlay, block->size(), rate, &file);
        for (size_t i = 0; i < block->size(); ++i) {
            (*block)[i] =
                static_cast<int16_t>(std::clamp<int32_t>((*block)[i] + file[i], -32768, 32767));
        }
        ch.stats.uiRemotePlaySamples += static_cast<uint32_t>(block->size());
        if (!more) {
            ch.remotePlay.reset();
            int32_t id = ch.id;
            QueueNotify(e, ZEV_PLAY_REMOTE_END_NOTIFY, &id, sizeof(id));
            TapEvent(e, ch, "notify", "\"type\":8");
        }
    }
    Scale(block, ch.fInputScale);
    if (ch.bMuted) {
        std::fill(block->begin(), block->end(), 0);
    }
}

void SendDtmfEvents(Engine &e, Channel &ch)
{
    DtmfSender &dt = ch.dtmf;
    if (!dt.bActive) {
        if (dt.queue.empty() || !ch.bSending) {
            return;
        }
        dt.job = dt.queue.front();
        dt.queue.pop_front();
        dt.bActive = true;
        dt.iTick = 0;
        dt.uiTimestamp = ch.uiTimestamp;
        TapEvent(e, ch, "dtmf_send",
                 "\"event\":" + std::to_string(dt.job.iEvent) +
                     ",\"outband\":" + (dt.job.bOutBand ? "1" : "0"));
    }
    if (dt.job.bOutBand && ch.iDtmfPt >= 0) {
        // A packet every 20 ms with the duration so far; at 100 ms the end packet, three times.
        uint32_t tsPerTick = ch.uiSendClock / 100;
        if (dt.iTick < kDtmfToneTicks - 2 && dt.iTick % 2 == 0) {
            SendEvent(e, ch, dt.iTick == 0, false,
                      static_cast<uint16_t>(tsPerTick * static_cast<uint32_t>(dt.iTick + 2)));
        } else if (dt.iTick == kDtmfToneTicks - 2) {
            for (int i = 0; i < kDtmfEndCopies; ++i) {
                SendEvent(e, ch, false, true,
                          static_cast<uint16_t>(tsPerTick * static_cast<uint32_t>(kDtmfToneTicks)));
            }
        }
    } else if (!dt.job.bOutBand && dt.iTick == 0) {
        ++ch.stats.uiDtmfSent;
    }
    if (++dt.iTick >= kDtmfToneTicks + kDtmfGapTicks) {
        dt.bActive = false;
    }
}

void RecordChannel(Engine &e, Channel &ch)
{
    if (!ch.recorder) {
        return;
    }
    Recorder &r = *ch.recorder;
    if (!ch.tickSent.empty() && r.iMode != 1) {
        r.sentResampler.Convert(ch.tickSent.data(), ch.tickSent.size(), ch.encoder->SampleRate(),
                                r.iRate, &r.sent);
    }
    if (!ch.tickPlayed.empty() && r.iMode != 0) {
        r.recvResampler.Convert(ch.tickPlayed.data(), ch.tickPlayed.size(),
                                ch.decoder->SampleRate(), r.iRate, &r.recv);
    }
    uint64_t before = r.ulSamples;
    Flush(e, r);
    ch.stats.uiRecordedSamples += static_cast<uint32_t>(r.ulSamples - before);
}

void FinishSpeaker(Engine &e, bool *played)
{
    Devices &d = e.devices;
    size_t n = d.mix.size();
    for (auto it = e.plays.begin(); it != e.plays.end();) {
        std::vector<int16_t> pcm;
        bool more = PullPlay(*it->second, n, d.iSpeakerRate, &pcm);
        for (size_t i = 0; i < n; ++i) {
            d.mix[i] += pcm[i];
        }
        *played = true;
        if (more) {
            ++it;
            continue;
        }
        int32_t index = it->first;
        QueueNotify(e, ZEV_PLAY_PCM_END_NOTIFY, &index, sizeof(index));
        it = e.plays.erase(it);
    }
    float gain = e.fSpeakerScale * static_cast<float>(e.uiSpeakerVolume) / 100.0f;
    std::vector<int16_t> pcm(n);
    for (size_t i = 0; i < n; ++i) {
        float v = gain == 1.0f ? static_cast<float>(d.mix[i]) : std::round(d.mix[i] * gain);
        pcm[i] = static_cast<int16_t>(std::clamp<float>(v, -32768.0f, 32767.0f));
    }
    PushLevel(e.auiOutputLevels, e.ulTicks, Level(pcm.data(), pcm.size()));
    if (*played) {
        d.bSpeakerStarted = true;
    }
    if (d.bSpeakerStarted && d.speaker) {
        d.speaker->Write(pcm.data(), pcm.size());  // queued for the file's own thread
    }
}

void TakeDtmfEvent(Engine &e, Channel &ch, uint32_t ts, const uint8_t *payload, size_t len)
{
    if (len < 4) {
        ++ch.stats.uiPacketsDiscarded;
        return;
    }
    DtmfSender &dt = ch.dtmf;
    if (dt.bLastReceived && dt.uiLastReceivedTs == ts) {
        return;  // a later packet of an event already announced
    }
    dt.bLastReceived = true;
    dt.uiLastReceivedTs = ts;
    ++ch.stats.uiDtmfReceived;
    _ZEV_DTMF_NOTIFY_STRU n;
    n.iChannel = ch.id;
    n.iDigit = payload[0];
    n.iVolume = payload[1] & 0x3F;
    n.iDuration =
        static_cast<int32_t>(Get16(payload + 2) * 1000u / (ch.uiSendClock ? ch.uiSendClock : 8000));
    n.iEvent = payload[0];
    n.iOutBand = 1;
    QueueNotify(e, ZEV_DTMF_RECV_NOTIFY, &n, sizeof(n));
    TapEvent(e, ch, "notify", "\"type\":10,\"event\":" + std::to_string(payload[0]));
}

}  // namespace zev
