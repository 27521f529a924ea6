// Audio control: multicast listening. The codec setting and the source addresses go to the
// audio service as its records, on the caller's thread.
#include <string.h>

#include <algorithm>
#include <string>

#include "MediaAudio.h"
#include "MediaAudioCall.h"
#include "MediaMutiCastInfo.h"
#include "MediaSharedParams.h"

namespace {

/* Multicast texts are IPv4 addresses and short codec names: 15 characters reach the service. */
constexpr size_t kMultiCastTextMax = 15;

void CopyCut(char *pcOut, const std::string &strIn)
{
    memcpy(pcOut, strIn.data(), std::min(strIn.size(), kMultiCastTextMax));
}

tagMMAMUTICASTINFO CodecRecord(const CMutiCastInfo &rInfo)
{
    tagMMAMUTICASTINFO stInfo;
    memset(&stInfo, 0, sizeof(stInfo));
    CopyCut(stInfo.acCodecName, rInfo.m_strCodecName);
    stInfo.uiPayloadType = rInfo.m_uiPayloadType;
    stInfo.uiPacketTime = rInfo.m_usPacketTime;
    stInfo.uiSampleRate = rInfo.m_usClockRate;
    return stInfo;
}

/* A source is its address text and RTP port; every other field 0. */
tagMMATRANS SourceRecord(const CIpAddr &rAddr)
{
    tagMMATRANS stTrans;
    memset(&stTrans, 0, sizeof(stTrans));
    CopyCut(stTrans.acRemoteIp, rAddr.m_strIpAddr);
    stTrans.usRemotePort = rAddr.m_usRtpPort;
    return stTrans;
}

}  // namespace

int CAudio::OpenMutiCast(const CMutiCastInfo &rInfo) const
{
    tagMMAMUTICASTINFO stInfo = CodecRecord(rInfo);
    if (MMA_CALL(0, MMAOpenMutiCast, &stInfo) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "MMAOpenMutiCast fail");
        return -1;
    }
    return 0;
}

int CAudio::CloseMutiCast() const
{
    return static_cast<int>(MMA_CALL(0, MMACloseMutiCast));
}

int CAudio::SetMutiCastCodec(const CMutiCastInfo &rInfo) const
{
    tagMMAMUTICASTINFO stInfo = CodecRecord(rInfo);
    return static_cast<int>(MMA_CALL(0, MMASetMutiCastCodec, &stInfo));
}

int CAudio::AddMutiCast(const CIpAddr &rAddr) const
{
    tagMMATRANS stTrans = SourceRecord(rAddr);
    return static_cast<int>(MMA_CALL(0, MMAAddMutiCast, &stTrans));
}

int CAudio::RemoveMutiCast(const CIpAddr &rAddr) const
{
    tagMMATRANS stTrans = SourceRecord(rAddr);
    return static_cast<int>(MMA_CALL(0, MMARemoveMutiCast, &stTrans));
}

int CAudio::SelectMutiCast(const CIpAddr &rAddr, uint32_t uiValue) const
{
    tagMMATRANS stTrans = SourceRecord(rAddr);
    return static_cast<int>(MMA_CALL(0, MMASelectMutiCast, &stTrans, uiValue));
}

int CAudio::SetMutiCastTimeout(const CIpAddr *pAddr, uint32_t uiSeconds) const
{
    tagMMATRANS stTrans;
    tagMMATRANS *pstTrans = nullptr;  // every source
    if (pAddr != nullptr) {
        stTrans = SourceRecord(*pAddr);
        pstTrans = &stTrans;
    }
    return static_cast<int>(MMA_CALL(0, MMASetMutiCastTimeout, pstTrans, uiSeconds));
}
