// Receive statistics, RTCP report blocks both ways, the channel statistics record and the MOS.
#ifndef ZEV_AUDIO_STATS_H
#define ZEV_AUDIO_STATS_H

#include <cstddef>
#include <cstdint>

#include "engine.h"
#include "rtcp.h"
#include "rtp.h"

namespace zev {

// Counts an RTP packet of the stream (RFC 3550 A.1) and its jitter (A.8) and gives its extended
// sequence number in *pExt; false when the packet is not taken: the first after a jump too far to
// be loss, held on probation until the next one shows whether the stream continues.
bool CountReceived(Engine &e, Channel &ch, const RtpPacket &rtp, uint32_t *pExt);
// Starts the receive statistics over for a new source.
void RestartStream(Channel &ch, uint32_t ssrc);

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
