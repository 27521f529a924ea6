#ifndef MEDIA_MUTICAST_INFO_H_
#define MEDIA_MUTICAST_INFO_H_

/* The multicast codec request of the media API: what audio control turns into the audio
 * service's multicast codec record. Made on the calling function's stack. */

#include <stdint.h>

#include <string>

#include "MediaSharedParams.h"

class CMutiCastInfo {
public:
    CMutiCastInfo() : m_uiPayloadType(0), m_usPacketTime(0), m_usClockRate(0), m_uiReserved(0)
    {
        m_IpAddr.m_uiAddrType = 2;
    }
    virtual ~CMutiCastInfo() = default;

    CIpAddr m_IpAddr; /* IPv4, empty text */
    std::string m_strCodecName;
    uint32_t m_uiPayloadType;
    uint16_t m_usPacketTime; /* ms */
    uint16_t m_usClockRate;  /* Hz */
    uint32_t m_uiReserved;   /* not read */
};

#endif
