#ifndef MMA_PACKETS_H_
#define MMA_PACKETS_H_

// The small packets the audio service writes itself on the audio socket pair: the keep-alive
// pair of a channel that sends no media, and the marker that announces a stream's SSRC.

#include <stddef.h>
#include <stdint.h>

// Socket of a packet kind: the engine's send kinds, 0 RTP and 1 RTCP.
enum MmaPacketKind : uint32_t { kMmaRtp = 0, kMmaRtcp = 1 };

constexpr size_t kMmaEmptyRtpBytes = 12;
constexpr size_t kMmaEmptyRtcpBytes = 8;
constexpr size_t kMmaMarkerBytes = 12;

// Keep-alive packets of SSRC uiSsrc (host order), written big-endian.
void MMABuildEmptyRtp(uint8_t (&aucOut)[kMmaEmptyRtpBytes], uint32_t uiSsrc);
void MMABuildEmptyRtcp(uint8_t (&aucOut)[kMmaEmptyRtcpBytes], uint32_t uiSsrc);
// Marker packet carrying an SSRC word exactly as it lay in a packet (AudioGetSsrc).
void MMABuildMarker(uint8_t (&aucOut)[kMmaMarkerBytes], uint32_t uiWireSsrc);

// Sends the empty RTP packet, then the empty RTCP-side packet; results are not looked at.
void MMASendEmptyPacket(uint32_t uiSsrc);
// Sends the marker packet on the socket of the kind.
void MMASendMarkerPacket(MmaPacketKind enKind, uint32_t uiWireSsrc);

// The SSRC word of a sent RTP (kind 0, byte 8) or RTCP (kind 1, byte 4) packet, as it lies in
// the packet (no byte swap); 0 for a packet too short to hold it or a null packet.
uint32_t AudioGetSsrc(const void *pPacket, uint32_t uiLength, uint32_t uiKind);

#endif
