// The audio socket pair that all channels share, the counted audio sub-tunnel of the PXT
// tunnel, and the transport entry points that only log.

#include <mutex>

#include "media_sock.h"
#include "mma_instance.h"
#include "mma_log.h"
#include "mma_service.h"
#include "mma_text.h"
#include "rtc_media_socket.h"

namespace {

constexpr uint32_t kMaxSubTunnelStarts = 256;

// Starts of the audio sub-tunnel not yet stopped. The lock makes each count step one unit with
// the tunnel calls it decides on.
std::mutex g_tunnelMutex;
uint32_t g_uiPxtSubTunnelInitCount = 0;

bool IsPxt()
{
    return MediaGetType(MEDIA_SOCK_AUDIO) == MEDIA_SOCK_PXT;
}

}  // namespace

extern "C" {

uint32_t MMAPreOpen(void **phMma, tagMMAPREOPENPARAMS *pstOpenParams)
{
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (phMma == nullptr) {
        MMA_LOG_ERR("hPmma is null!");
        return MMA_ERR_PARAM;
    }
    if (pstOpenParams == nullptr) {
        MMA_LOG_ERR("pstOpenParams is null!");
        return MMA_ERR_PARAM;
    }
    if (pstOpenParams->iRange <= 0) {
        MMA_LOG_ERR("iRange is invalid!");
        return MMA_ERR_PARAM;
    }
    char addr[sizeof(pstOpenParams->acLocalIp)];
    MMACopyText(addr, pstOpenParams->acLocalIp, sizeof(pstOpenParams->acLocalIp));
    char masked[NUV_MASK_OUT_MIN];
    MMAMaskAddr(addr, masked);
    MMA_LOG_INFO("addr:%s, port:%u, range:%u", masked, pstOpenParams->usPort,
                 static_cast<unsigned>(pstOpenParams->iRange));
    // An even count of ports: 21 becomes 20, 1 becomes 0 (still passed on).
    if (pstOpenParams->iRange % 2 != 0) {
        pstOpenParams->iRange -= 1;
    }
    unsigned short port = pstOpenParams->usPort;
    if (RtcMediaCreateSocket(RTC_MEDIA_AUDIO_RTP, addr, pstOpenParams->iRange, &port) == -1) {
        MMA_LOG_ERR("err>RtcMediaCreateSocket fail!");
        return MMA_FAIL;
    }
    pstOpenParams->usPort = port;
    MMA_LOG_INFO("MMAPreOpen(%s,%d) OK", masked, static_cast<int>(port));
    return MMA_OK;
}

uint32_t MMAPostClose(void)
{
    MMA_LOG_INFO("MMAPostClose()");
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    RtcMediaCloseSocket(RTC_MEDIA_AUDIO_RTP);
    return MMA_OK;
}

uint32_t MMAPxtInitSubTunnel(void)
{
    if (!IsPxt()) {
        return MMA_OK;
    }
    std::lock_guard<std::mutex> lock(g_tunnelMutex);
    if (g_uiPxtSubTunnelInitCount == 0) {
        int ret = MediaPxtStartSubTunnel(MEDIA_SOCK_AUDIO);
        MMA_LOG_INFO("start subtunnel returns:%d, InitCount:%d", ret,
                     static_cast<int>(g_uiPxtSubTunnelInitCount));
        ret = MediaPxtBindTunnel(MEDIA_SOCK_AUDIO, 0);
        MMA_LOG_INFO("pxt bind 0 audio tunnels return:%d", ret);
    } else if (g_uiPxtSubTunnelInitCount >= kMaxSubTunnelStarts) {
        MMA_LOG_ERR("err->g_uiPxtSubTunnelInitCount is max");
        return MMA_FAIL;
    } else {
        MMA_LOG_INFO("no need start & bind tunnels InitCount:%d",
                     static_cast<int>(g_uiPxtSubTunnelInitCount));
    }
    ++g_uiPxtSubTunnelInitCount;
    return MMA_OK;
}

uint32_t MMAPxtUninitSubTunnel(void)
{
    if (!IsPxt()) {
        return MMA_OK;
    }
    std::lock_guard<std::mutex> lock(g_tunnelMutex);
    if (g_uiPxtSubTunnelInitCount == 0) {
        MMA_LOG_ERR("err->g_uiPxtSubTunnelInitCount is 0");
        return MMA_FAIL;
    }
    if (g_uiPxtSubTunnelInitCount == 1) {
        int ret = MediaPxtUnBindTunnel(MEDIA_SOCK_AUDIO);
        MMA_LOG_INFO("pxt unbind data tunnels return:%d", ret);
        ret = MediaPxtStopSubTunnel(MEDIA_SOCK_AUDIO);
        MMA_LOG_INFO("stop subtunnel returns:%d InitCount:%d", ret,
                     static_cast<int>(g_uiPxtSubTunnelInitCount));
    } else {
        MMA_LOG_INFO("no need stop & unbind tunnels InitCount:%d",
                     static_cast<int>(g_uiPxtSubTunnelInitCount));
    }
    --g_uiPxtSubTunnelInitCount;
    return MMA_OK;
}

uint32_t MMAPxtBindSubTunnel(uint32_t uiTunnelCount)
{
    if (!IsPxt()) {
        return MMA_OK;
    }
    int ret = MediaPxtBindTunnel(MEDIA_SOCK_AUDIO, static_cast<int>(uiTunnelCount));
    MMA_LOG_INFO("pxt bind %d audio tunnels return:%d", static_cast<int>(uiTunnelCount), ret);
    return MMA_OK;
}

uint32_t MMAModifyTrans(void *hMma, tagMMATRANS *pstTrans)
{
    MMA_LOG_INFO("MMAModifyTrans(%p,%p)", hMma, static_cast<void *>(pstTrans));
    if (!MMAIsInited()) {
        MMA_LOG_ERR("mma is uninit!");
        return MMA_ERR_UNINIT;
    }
    if (hMma == nullptr) {
        MMA_LOG_ERR("hMma is null!");
        return MMA_ERR_NULL_HANDLE;
    }
    if (pstTrans == nullptr) {
        MMA_LOG_ERR("pstTrans is null!");
        return MMA_ERR_PARAM;
    }
    if (CheckInstance(hMma) == 0) {
        MMA_LOG_ERR("can not find the instance!");
        return MMA_FAIL;
    }
    // The channel's addresses and sockets stay as they are.
    MMA_LOG_INFO("MMAModifyTrans()");
    return MMA_OK;
}

uint32_t MMASetNetworkType(uint32_t uiType)
{
    MMA_LOG_INFO("MMASetNetworkType(%u)", uiType);
    return MMA_OK;
}

uint32_t MMAInitTunnel(void)
{
    MMA_LOG_INFO("MMAInitTunnel()");
    return MMA_OK;
}

}  // extern "C"
