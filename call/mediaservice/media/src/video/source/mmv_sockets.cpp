// The video socket pair of the process: made before the first stream opens (MMVPreOpen), closed
// after the last (MMVPostClose), and pointed at each stream's remote address when it opens.

#include <sys/socket.h>
#include <sys/time.h>

#include <cstring>

#include "mmv_service.h"
#include "mmv_stream.h"
#include "rtc_media_socket.h"

namespace {

constexpr size_t kAddrField = 40;  // the address fields of the records
constexpr int kSocketBuffer = 500000;
constexpr time_t kSocketTimeoutSec = 3;

struct SocketOption {
    int iKind;
    int iOption;
    const char *pcOk;
    const char *pcErr;
};

const SocketOption kTimeouts[] = {
    {RTC_MEDIA_VIDEO_RTP, SO_SNDTIMEO, "send rtp timeout:%d", "err>rtp SO_SNDTIMEO :ret(%d)"},
    {RTC_MEDIA_VIDEO_RTCP, SO_SNDTIMEO, "send rtcp timeout:%d", "err>rtcp SO_SNDTIMEO :ret(%d)"},
    {RTC_MEDIA_VIDEO_RTP, SO_RCVTIMEO, "recv rtp timeout:%d", "err>rtp SO_RCVTIMEO :ret(%d)"},
    {RTC_MEDIA_VIDEO_RTCP, SO_RCVTIMEO, "recv rtcp timeout:%d", "err>rtcp SO_RCVTIMEO :ret(%d)"},
};

}  // namespace

uint32_t SetOtherSocketParam(tagMMVINSTANCE *pstMmv)
{
    if (MmvCaptureType(pstMmv) == MMV_CAPTURE_ZENTA_AUX) {
        MMV_LOG_INFO("zenta encoder not need socket");
        return 0;
    }
    RtcMediaSetRemoteAddr(RTC_MEDIA_VIDEO_RTP, pstMmv->acRemoteIp, pstMmv->usRemotePort);
    if (RtcMediaSetSockOpt(RTC_MEDIA_VIDEO_RTP, SOL_SOCKET, SO_RCVBUF, &kSocketBuffer,
                           sizeof(kSocketBuffer)) < 0) {
        MMV_LOG_ERR("err>SO_RCVBUF");
    }
    if (RtcMediaSetSockOpt(RTC_MEDIA_VIDEO_RTP, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer,
                           sizeof(kSocketBuffer)) < 0) {
        MMV_LOG_ERR("err>SO_SNDBUF");
    }
    struct timeval timeout;
    timeout.tv_sec = kSocketTimeoutSec;
    timeout.tv_usec = 0;
    for (const SocketOption &o : kTimeouts) {
        int ret = RtcMediaSetSockOpt(o.iKind, SOL_SOCKET, o.iOption, &timeout, sizeof(timeout));
        if (ret < 0) {
            MMV_LOG_ERR(o.pcErr, OSAK_GetLastSocketErr());
        } else {
            MMV_LOG_INFO(o.pcOk, static_cast<int>(kSocketTimeoutSec));
        }
    }
    return 0;
}

extern "C" {

ZEV_SVC_VIDEO_API uint32_t MMVPreOpen(tagMMVPREOPENPARAMS *pstPreOpenParams)
{
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return 2;
    }
    // The address is read within its 40-byte field: a field without a terminator holds no
    // address.
    size_t addrLen =
        pstPreOpenParams != nullptr ? strnlen(pstPreOpenParams->acLocalIp, kAddrField) : 0;
    if (pstPreOpenParams == nullptr || addrLen == 0 || addrLen == kAddrField ||
        pstPreOpenParams->uiPortRange <= 0) {
        MMV_LOG_ERR("param is invalid!");
        return 4;
    }
    MaskedAddr masked(pstPreOpenParams->acLocalIp);
    MMV_LOG_INFO("addr:%s, port:%u, range:%u bMainVdieo:%d", masked.acText,
                 pstPreOpenParams->usPort, pstPreOpenParams->uiPortRange,
                 pstPreOpenParams->bMainVdieo);
    if ((pstPreOpenParams->uiPortRange & 1) != 0) {
        pstPreOpenParams->uiPortRange--;
    }
    unsigned short port = pstPreOpenParams->usPort;
    if (RtcMediaCreateSocket(RTC_MEDIA_VIDEO_RTP, pstPreOpenParams->acLocalIp,
                             pstPreOpenParams->uiPortRange, &port) == -1) {
        MMV_LOG_ERR("err>RtcMediaCreateSocket fail!");
        return 1;
    }
    pstPreOpenParams->usPort = port;
    MMV_LOG_INFO("MMVPreOpen(%s,%d) OK", masked.acText, port);
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVPostClose(void)
{
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return 2;
    }
    MMV_LOG_INFO("MMVPostClose");
    RtcMediaCloseSocket(RTC_MEDIA_VIDEO_RTP);
    MMV_LOG_INFO("RETURN");
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVInitTunnel(void)
{
    MMV_LOG_INFO("RETURN");
    return 0;
}

}  // extern "C"
