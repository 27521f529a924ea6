// The media API's multicast calls (frame: check-and-release): the host's codec and address
// records into the value objects of audio control. Only IPv4 addresses are taken; the address
// texts are masked in the log lines.
#include <string.h>

#include "MediaApiFrame.h"
#include "MediaApiRecords.h"
#include "MediaAudio.h"
#include "MediaCapsQuery.h"
#include "MediaMutiCastInfo.h"
#include "MediaPreOpen.h"
#include "MediaServiceImpl.h"
#include "nuv_media_api.h"

namespace {

constexpr uint32_t kAddrTypeIpv6 = 23;

CMutiCastInfo CodecInfo(const tagMEDIA_MUTICAST_CODEC &rCodec)
{
    CMutiCastInfo info;
    info.m_strCodecName = MediaFieldText(rCodec.acCodecName);
    info.m_uiPayloadType = rCodec.uiPayloadType;
    info.m_usClockRate = static_cast<uint16_t>(rCodec.uiClockRate);
    MEDIAAPI_LOG(
        E_LOG_INFO, "OpenMutiCastChannel codec %s, payloadtype %u, packettime %u, clockrate %u",
        info.m_strCodecName.c_str(), info.m_uiPayloadType,
        static_cast<uint32_t>(info.m_usPacketTime), static_cast<uint32_t>(info.m_usClockRate));
    return info;
}

/* The group address of a host record after the type test: 0, 3 (text without its terminator)
 * or 5 (IPv6). */
int GroupAddr(const _MEDIA_NET_ADDR_S &rAddr, CIpAddr &rOut)
{
    if (rAddr.enAddrType == kAddrTypeIpv6) {
        MEDIAAPI_LOG(E_LOG_ERROR, "Nuv is not support Ipv6 now");
        return MEDIA_RET_UNKNOWN_CMD;
    }
    if (!MediaApiAddrTerminated(rAddr)) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstInetAddr address text not terminated!");
        return MEDIA_RET_NULL_PARAM;
    }
    rOut.m_uiAddrType = rAddr.enAddrType;
    rOut.m_strIpAddr = rAddr.unAddrIP.addrIpV6;
    rOut.m_usRtpPort = rAddr.usRtpPort;
    rOut.m_usRtcpPort = 0;
    return MEDIA_RET_OK;
}

/* The checks of Add, Remove and Select in their order; the address on success. */
int CheckedGroupAddr(const _MEDIA_NET_ADDR_S *pstAddr, const CAudio *&rpAudio, CIpAddr &rOut)
{
    if (pstAddr == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstInetAddr is NULL");
        return MEDIA_RET_NULL_PARAM;
    }
    rpAudio = MediaApiAudio();
    if (rpAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    return GroupAddr(*pstAddr, rOut);
}

int Result(int iResult, const char *pszFailure)
{
    if (iResult != 0) {
        MEDIAAPI_LOG(E_LOG_ERROR, "%s", pszFailure);
        return MEDIA_RET_FAIL;
    }
    return MEDIA_RET_OK;
}

}  // namespace

int MEDIA_OpenMutiCastChannel(const tagMEDIA_MUTICAST_CODEC *pstCodec)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstCodec == nullptr) {
        return MEDIA_RET_NULL_PARAM;
    }
    const CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    return Result(pAudio->OpenMutiCast(CodecInfo(*pstCodec)), "OpenMutiCast fail");
}

int MEDIA_SetMutiCastCodec(const tagMEDIA_MUTICAST_CODEC *pstCodec)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    if (pstCodec == nullptr) {
        MEDIAAPI_LOG(E_LOG_ERROR, "pstCodec is NULL");
        return MEDIA_RET_NULL_PARAM;
    }
    const CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    return Result(pAudio->SetMutiCastCodec(CodecInfo(*pstCodec)), "SetMutiCastCodec fail");
}

int MEDIA_AddMutiCast(const _MEDIA_NET_ADDR_S *pstInetAddr)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    const CAudio *pAudio = nullptr;
    CIpAddr addr;
    const int iCheck = CheckedGroupAddr(pstInetAddr, pAudio, addr);
    if (iCheck != MEDIA_RET_OK) {
        return iCheck;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "AddMutiCast iptype %u,ipaddr %s, port %u", addr.m_uiAddrType,
                 MaskedAddr(addr.m_strIpAddr.c_str()).ac, static_cast<uint32_t>(addr.m_usRtpPort));
    return Result(pAudio->AddMutiCast(addr), "AddMutiCast fail");
}

int MEDIA_RemoveMutiCast(const _MEDIA_NET_ADDR_S *pstInetAddr)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    const CAudio *pAudio = nullptr;
    CIpAddr addr;
    const int iCheck = CheckedGroupAddr(pstInetAddr, pAudio, addr);
    if (iCheck != MEDIA_RET_OK) {
        return iCheck;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "RemoveMutiCast iptype %u, ipaddr %s, port %u", addr.m_uiAddrType,
                 MaskedAddr(addr.m_strIpAddr.c_str()).ac, static_cast<uint32_t>(addr.m_usRtpPort));
    return Result(pAudio->RemoveMutiCast(addr), "RemoveMutiCast fail");
}

int MEDIA_SelectMutiCast(const _MEDIA_NET_ADDR_S *pstInetAddr, uint32_t uiPlay)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    const CAudio *pAudio = nullptr;
    CIpAddr addr;
    const int iCheck = CheckedGroupAddr(pstInetAddr, pAudio, addr);
    if (iCheck != MEDIA_RET_OK) {
        return iCheck;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "SelectMutiCast iptype %u, ipaddr %s, port %u, playflag %u",
                 addr.m_uiAddrType, MaskedAddr(addr.m_strIpAddr.c_str()).ac,
                 static_cast<uint32_t>(addr.m_usRtpPort), uiPlay);
    return Result(pAudio->SelectMutiCast(addr, uiPlay), "SelectMutiCast fail");
}

int MEDIA_SetMutiCastTimeout(const _MEDIA_NET_ADDR_S *pstInetAddr, uint32_t uiTimeOut)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    const CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    CIpAddr addr;
    const CIpAddr *pAddr = nullptr;
    if (pstInetAddr != nullptr) {
        const int iCheck = GroupAddr(*pstInetAddr, addr);
        if (iCheck != MEDIA_RET_OK) {
            return iCheck;
        }
        MEDIAAPI_LOG(E_LOG_INFO, "SetMutiCastTimeout iptype %u,ipaddr %s, port %u",
                     addr.m_uiAddrType, MaskedAddr(addr.m_strIpAddr.c_str()).ac,
                     static_cast<uint32_t>(addr.m_usRtpPort));
        pAddr = &addr;
    }
    MEDIAAPI_LOG(E_LOG_INFO, "SetMutiCastTimeout ipAddr %p, timeOut %u",
                 static_cast<const void *>(pAddr), uiTimeOut);
    return Result(pAudio->SetMutiCastTimeout(pAddr, uiTimeOut), "SetMutiCastTimeout fail");
}

int MEDIA_CloseMutiCastChannel(void)
{
    MEDIA_CHECKED_FRAME(kMediaNotInit);
    if (!MEDIA_FRAME_STARTED()) {
        return MEDIA_RET_NOT_INIT;
    }
    const CAudio *pAudio = MediaApiAudio();
    if (pAudio == nullptr) {
        return MEDIA_RET_FAIL;
    }
    return Result(pAudio->CloseMutiCast(), "CloseMutiCast fail");
}
