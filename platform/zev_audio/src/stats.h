// Receive statistics, RTCP report blocks both ways, the channel statistics record and the MOS.
#ifndef ZEV_AUDIO_STATS_H
#define ZEV_AUDIO_STATS_H

#include <cstddef>
#include <cstdint>

#include "engine.h"
#include "rtcp.h"
#include "rtp.h"

namespace zev {

// Counts an RTP packet of the stream's source (RFC 3550 A.1) and its jitter (A.8) and gives its
// extended sequence number in *pExt; false when the packet is not taken: one far from the
// sequence, until a run of them has shown that the sequence moved (see stats.cpp).
bool CountReceived(Engine &e, Channel &ch, const RtpPacket &rtp, uint32_t *pExt);
// A packet of another SSRC than the stream's: true once its source has a run of packets in
// sequence and the stream's own has gone quiet (or never had a run); the stream is then the
// source's, from the run's first packet on, and the packet is counted next as one of it.
bool TakeOverSource(Engine &e, Channel &ch, const RtpPacket &rtp);
// The stream is ssrc's from now on: its counts go on from the channel's totals.
void RestartStream(Engine &e, Channel &ch, uint32_t ssrc);

// The channel's receive counts since its creation. While the source is quiet after speech, the
// packets it would have sent since are expected.
struct RecvCounts {
    uint32_t uiReceived = 0;
    uint32_t uiExpected = 0;
    uint32_t uiLost = 0;
};
RecvCounts Counts(Engine &e, const Channel &ch);
// Once a second while listening: the loss of the last second (statistics 47, 48 and 400).
void NoteLossInterval(Engine &e, Channel &ch);

// Our report block on the received stream (RFC 3550 A.3), or false before any packet came.
bool MakeReportBlock(Engine &e, Channel &ch, ReportBlock *out);

// Takes a received compound; ZEV_ERR_BAD_PACKET when it does not parse.
int32_t TakeRtcp(Engine &e, Channel &ch, const uint8_t *data, size_t len);

// Time spent sending and listening.
void UpdateTimers(Engine &e, Channel &ch);

void FillStatistics(Engine &e, Channel &ch, _ZEV_CHANNEL_STATISTICS_STRU *out);

// MOS from a reduced E-model (see platform/zev_audio/README.md): R = 93.2 - Id - Ie,eff.
float Mos(const Channel &ch, double lossPercent, double oneWayDelayMs);
float ChannelMos(Engine &e, Channel &ch);

}  // namespace zev

#endif
