#ifndef G722_LOOPBACK_PARAMS_H_
#define G722_LOOPBACK_PARAMS_H_

// The parameters of an audio channel that the tests open through audio control: G.722 both
// ways (payload type 9, 16 kHz, 64 kbit/s, 20 ms, no VAD) on 127.0.0.1, with a free range of
// 40 ports from an even one.

#include <stdint.h>

#include "MediaAudioParams.h"
#include "MediaSharedParams.h"
#include "socket_util.h"

namespace mediatest {

inline void SetG722Loopback(CMediaAudioParams *params)
{
    for (CMediaAudioCodec *codec : {&params->m_Encoder, &params->m_Decoder}) {
        codec->m_strCodecName = "G722";
        codec->m_uiPt = 9;
        codec->m_uiSampleRate = 16;
        codec->m_uiBitRate = 64;
        codec->m_uiPacketTime = 20;
        codec->m_bVad = 0;
    }
    CMediaTransAddr &local = params->m_Trans.m_LocalAddr;
    local.m_strIp = "127.0.0.1";
    local.m_usPortRangeStart = audiotest::FreeEvenPort();
    local.m_usPortRangeEnd = static_cast<uint16_t>(local.m_usPortRangeStart + 39);
}

}  // namespace mediatest

#endif
