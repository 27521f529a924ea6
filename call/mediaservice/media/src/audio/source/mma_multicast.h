#ifndef MMA_MULTICAST_H_
#define MMA_MULTICAST_H_

// Multicast listening: the registry of senders (sources), its receive thread and the engine
// channel that plays the selected source.

#include <stdint.h>

#include <map>

#include "osak_sync.h"
#include "zev_audio.h"

struct tagMMAMUTICASTINFO;

// One sender, known by its IP text and port.
struct CMutiCastChannel {
    uint32_t m_uiTimeout;       // seconds of silence after which it has timed out
    uint32_t m_uiChannelId;     // its number in the log lines
    uint32_t m_bSelected;       // 1 while it is the one played
    uint16_t m_usAddrKind;      // 2: IPv4
    char m_szIp[16];            // IPv4 text
    uint16_t m_usPort;          // its sending port
    uint64_t m_ulLastRecvTime;  // wall-clock ms of its last datagram; 0: none since a time-out
    uint32_t m_uiRecvCount;     // datagrams since its last time-out
};

// The service's one registry. Every read and write of the map, of the sources and of the engine
// channel state happens under m_stMutex (recursive); events are raised after it is released.
class CMutiCastControl {
public:
    CMutiCastControl();
    virtual ~CMutiCastControl();
    CMutiCastControl(const CMutiCastControl &) = delete;
    CMutiCastControl &operator=(const CMutiCastControl &) = delete;

    // The first source in id order with exactly this IP text and port; null for none or a null
    // text. Use the result only while holding m_stMutex.
    CMutiCastChannel *findChannelByAddr(const char *pszIp, uint16_t usPort);

    OSAK_S_Mutex m_stMutex;
    std::map<uint32_t, CMutiCastChannel *> m_mapChannels;  // owns the sources
    uint32_t m_uiCommonTimeout = 1;
    uintptr_t m_hRecvThread = 0;
    uint32_t m_bExitThread = 1;  // read by the receive thread: atomic accesses only
    int32_t m_iChannel = -1;
    uint32_t m_bOpened = 0;
    uint32_t m_bChannelCreated = 0;
    uint32_t m_uiNextId = 1;
};

// Configures the codec of the multicast engine channel from the setting; true on success.
bool setMuticastCodec(int32_t iChannel, const tagMMAMUTICASTINFO *pstCodec);
// The packet size and rate the codec rule gives for the setting over the engine's defaults
// (in pstCodec).
void MMAMultiCastCodecRule(const tagMMAMUTICASTINFO *pstInfo, _ZEV_CODEC_PARAMS_STRU *pstCodec);

// The service's stop: ends listening as a close does (thread joined first).
void MMAMultiCastExit();

#endif
