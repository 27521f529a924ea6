#ifndef MMA_SETTINGS_H_
#define MMA_SETTINGS_H_

// The service-wide settings that the channel code reads when it opens, starts, sends on,
// inspects and closes a channel. Single words are atomics; a record of several words is
// written and read as one unit under a small lock, so no reader sees a mix of old and new
// fields.

#include <stdint.h>

#include <atomic>

#include "mma_api.h"

struct tagMMAINSTANCE;

// Seconds between MOS and QoS evaluations; the statistics thread raises values below 5 to 5.
extern std::atomic<uint32_t> g_uiMosInterval;
// Milliseconds a full close sleeps after tearing the channel down (taken as signed).
extern std::atomic<uint32_t> g_uiCloseWait;
// Seconds between detailed statistics; 0 off (and the error ring is then not reported).
extern std::atomic<uint32_t> g_uiDotdataCollectDuration;
// Link type; 1, 2, 4 and 5 select rows of the Opus 16 kHz rate table. 6 at load.
extern std::atomic<uint32_t> g_uiLinkType;
// The record callback of recordings started without a file name.
extern std::atomic<uintptr_t> g_pfnRecordCallBack;
// 1 while MMAUpdateLocalAddr rebinds the audio sockets.
extern std::atomic<uint8_t> g_bAudioLocalAddrUpdating;
// Set once a keep-alive thread finished its fast phase; cleared by a local address change.
extern std::atomic<uint8_t> g_bKeepAliveSlowPhase;

// The remembered microphone and speaker device volume scales (1.0 at load): set by
// MMASetDeviceVolumeScale and by the mute half of MMASetGlobalMute, restored by its unmute half.
extern std::atomic<float> g_fDviVolumeScale;
extern std::atomic<float> g_fDvoVolumeScale;

// The marker-packet switch.
uint32_t MMAGetEnableECPkt();
// g_iNetAte and g_uiRedundantLevel as stored.
int32_t MMAGetNetAte();
uint32_t MMAGetRedundantLevel();

// Copies of the multi-word settings.
tagMMAJITBUFPARAMS MMAGetJitBufParams();
tagMMAQOSINFO MMAGetQosInfo();

// Copies of each packet a channel sends through a tunnel: 1 outside a tunnel; else the Opus
// (codec 3) or other-codec count, 0 counting as 1 and more than 5 as 5.
uint32_t MMAPacketCopies(const tagMMAINSTANCE *pstMma);

#endif
