// One engine channel: its settings, coders, RTP send state, receive statistics, jitter buffer,
// playout and RTCP state. Guarded by the engine lock.
#ifndef ZEV_AUDIO_CHANNEL_H
#define ZEV_AUDIO_CHANNEL_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "codec_host.h"
#include "devices.h"
#include "jitter.h"
#include "play.h"
#include "playout.h"
#include "srtp_dir.h"
#include "zev_audio.h"

namespace zev {

// RFC 3550 appendix A.1 and A.8: sequence tracking and interarrival jitter of one source.
struct RecvStream {
    bool bActive = false;
    bool bSeqInit = false;
    uint32_t uiSsrc = 0;
    uint16_t usMaxSeq = 0;
    uint32_t uiCycles = 0;  // wraps counted, in units of 65536
    uint32_t uiBaseSeq = 0;
    uint32_t uiReceived = 0;
    uint32_t uiExpectedPrior = 0;
    uint32_t uiReceivedPrior = 0;
    double dJitter = 0.0;  // timestamp units
    int64_t llLastTransit = 0;
    bool bHaveTransit = false;
    uint32_t uiMaxTs = 0;      // timestamp of the packet at usMaxSeq
    uint32_t uiTsStep = 0;     // timestamp units from one packet to the next in sequence; 0 unknown
    uint64_t ulLastUs = 0;     // engine time of the last packet taken in the sequence
    uint64_t ulStoppedUs = 0;  // and of the source's last report that it sends no more
    // Two packets in sequence came from the source (RFC 3550 A.1): until then another source
    // with such a run takes the stream over at once.
    bool bValid = false;
    // The host named the running codec again (a second open: a re-key, or a far end that moved,
    // which may go on with its sequence or start another): a run of packets off the sequence,
    // ahead or behind, becomes the sequence at once. The next packet that follows on from the
    // sequence ends this.
    bool bRenamed = false;
    // Packets in sequence with each other far from the stream's sequence (a stray, the sender's
    // new sequence, the end of an outage): they become the sequence once they are a run and the
    // old sequence has gone quiet.
    struct Run {
        bool bActive = false;
        uint16_t usFirst = 0;
        uint16_t usNext = 0;
        uint32_t uiFirstTs = 0;
        uint32_t uiCount = 0;
    } jump;

    uint32_t ExtendedMax() const { return uiCycles + usMaxSeq; }
    uint32_t Expected() const { return ExtendedMax() - uiBaseSeq + 1; }
};

// Other sources heard while the stream's own is current, each with its run of packets in
// sequence: a few slots, the one updated longest ago taken for a new source, so that forged
// packets of many sources neither grow the state nor break the run of a genuine one.
struct SourceCandidates {
    struct Slot {
        uint32_t uiSsrc = 0;
        uint16_t usNext = 0;
        uint32_t uiCount = 0;  // 0: free
        uint32_t uiUsed = 0;   // when it was last updated, in packets
    };
    std::array<Slot, 4> slots;
    uint32_t uiClock = 0;
};

// What the channel's earlier sequences and sources received and expected: the channel's counts
// go on over a new sequence or source, so that a rate read from them never runs backwards.
struct RecvTotals {
    uint32_t uiReceived = 0;
    uint32_t uiExpected = 0;
    // Of the last loss interval (one second): the counts at its start.
    uint32_t uiIntervalExpected = 0;
    uint32_t uiIntervalReceived = 0;
    uint64_t ulNextIntervalUs = 0;
};

// What the remote told us in its last RTCP.
struct RemoteReports {
    bool bHaveBlock = false;  // a report block on our stream
    _ZEV_RTCP_REPORT_STRU block{};
    bool bHaveSr = false;
    _ZEV_RTCP_REPORT_STRU sr{};
    uint32_t uiLsr = 0;           // middle 32 bits of the remote's last SR time
    uint64_t ulLsrArrivalUs = 0;  // engine time it arrived
};

// Opened by their first sample or event; finished when the channel goes (its deletion waits,
// bounded, for them to be whole; the engine's stop does not wait on each).
struct TapFiles {
    std::unique_ptr<DeviceFile> encoderIn;
    std::unique_ptr<DeviceFile> decoderOut;
    std::unique_ptr<DeviceFile> played;
    std::unique_ptr<DeviceFile> events;
};

struct Channel {
    int32_t id = -1;

    ZEV_PFN_SEND_TRANSPORT pfnSend = nullptr;
    void *pSendContext = nullptr;
    bool bSending = false, bListening = false, bPlaying = false, bRtcp = false;

    // Send side.
    bool bHaveSendCodec = false;
    _ZEV_CODEC_PARAMS_STRU stSendCodec{};
    _ZEV_ENCODE_MODE_STRU stSendMode{};
    std::unique_ptr<Encoder> encoder;
    std::vector<int16_t> sendFifo;  // samples at the encoder's rate
    Resampler micResampler;
    uint32_t uiSsrc = 0;
    uint16_t usSeq = 0;
    uint32_t uiTimestamp = 0;
    bool bMarkerNext = true;
    uint32_t uiSendClock = 8000;
    std::vector<uint8_t> payload;
    std::vector<PayloadPiece> pieces;  // the RTP payloads cut from `payload`
    std::vector<uint8_t> packet;

    // Receive side.
    bool bHaveRecvCodec = false;
    _ZEV_CODEC_PARAMS_STRU stRecvCodec{};
    std::unique_ptr<Decoder> decoder;
    uint32_t uiRecvClock = 8000;
    RecvStream recv;
    // The source whose path delay the channel took over from the channel it carries on (a
    // Handover); its first source decides whether it keeps it. 0: none.
    uint32_t uiHandoverSsrc = 0;
    bool bHandoverLooked = false;  // its first start looked for a call to carry on
    SourceCandidates candidates;
    RecvTotals totals;
    int32_t iLastForeignPt = -1;  // last payload type announced by notification 29
    JitterBuffer jitter;
    Playout playout;
    std::vector<int16_t> playFifo;  // decoded samples at the decoder's rate
    // What the playout held when it stopped (LayPlayoutAside), for a channel that carries the
    // call on; and, in that channel, the packets of it still to go into the buffer.
    PlayoutCarry playCarry;
    Resampler spkResampler;

    // Stored settings.
    int32_t iDtmfPt = -1;
    int32_t iRedPt = -1;
    _ZEV_NETATE_PARAMS_STRU stNetAte{};
    int32_t iTsFormat = 1;
    int32_t iAmrEncFormat = 0;
    int32_t iAmrDecFormat = 0;
    int32_t iJitterMode = 0;
    _ZEV_JITTER_BUF_PARAMS_STRU stJitter{};

    // RTCP.
    uint64_t ulNextRtcpUs = 0;
    bool bSentSinceReport = false;
    std::string cname;
    RemoteReports remote;
    _ZEV_RTCP_REPORT_STRU ourBlock{};  // our last report block on the remote's stream
    bool bHaveOurBlock = false;
    uint32_t uiRoundTripMs = 0;
    float fMos = 0.0f;

    // Volume, mute, conference.
    float fInputScale = 1.0f;
    float fOutputScale = 1.0f;
    bool bMuted = false;
    uint32_t uiConference = 0;

    // SRTP per direction, and the buffers that protection and the chip hooks work in.
    SrtpDirection srtpSend{true};
    SrtpDirection srtpRecv{false};
    std::vector<uint8_t> cryptBuf;
    std::vector<uint8_t> hookBuf;

    DtmfSender dtmf;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<FilePlay> remotePlay;
    std::vector<int16_t> tickSent;    // this tick's samples given to the encoder
    std::vector<int16_t> tickPlayed;  // this tick's decoded samples

    // Counters.
    _ZEV_CHANNEL_STATISTICS_STRU stats{};
    uint64_t ulSendStartUs = 0, ulRecvStartUs = 0;
    uint64_t ulSendMs = 0, ulRecvMs = 0;

    TapFiles taps;
};

// RTP clock of a codec (RFC 3551: 8000 for G.722; Opus at 48000 under format 0).
uint32_t RtpClock(const char *name, int32_t sampleRate, int32_t tsFormat);

}  // namespace zev

#endif
