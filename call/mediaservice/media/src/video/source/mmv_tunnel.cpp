// The video and data sub-tunnels of the PXT tunnel: started and bound for the first user, released
// with the last. On plain sockets every call answers 0 and changes nothing.
//
// The counter and the user bits are changed only by these calls, which the host makes from its
// video media thread.

#include "media_sock.h"
#include "mmv_service.h"
#include "mmv_stream.h"

uint32_t g_uiPxtSubTunnelInitCount = 0;
uint32_t g_uiModuleUseDataSubTunnel = 0;

namespace {

bool VideoRunsThroughPxt()
{
    return MediaGetType(MEDIA_SOCK_VIDEO) == MEDIA_SOCK_PXT;
}

}  // namespace

extern "C" {

ZEV_SVC_VIDEO_API uint32_t MMVPxtInitSubTunnel(void)
{
    if (!VideoRunsThroughPxt()) {
        return 0;
    }
    if (g_uiPxtSubTunnelInitCount == 0xFFFFFFFFu) {
        MMV_LOG_ERR("err->g_uiPxtSubTunnelInitCount is max");
        return 1;
    }
    if (g_uiPxtSubTunnelInitCount == 0) {
        int ret = MediaPxtBindTunnel(MEDIA_SOCK_VIDEO, 0);
        MMV_LOG_INFO("pxt bind 0 video tunnels return:%d", ret);
        ret = MediaPxtBindTunnel(MEDIA_SOCK_DATA, 0);
        MMV_LOG_INFO("pxt bind 0 data tunnels return:%d", ret);
    } else {
        MMV_LOG_INFO("no need start & bind tunnels InitCount:%d", g_uiPxtSubTunnelInitCount);
    }
    g_uiPxtSubTunnelInitCount++;
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVPxtUninitSubTunnel(void)
{
    if (!VideoRunsThroughPxt()) {
        return 0;
    }
    if (g_uiPxtSubTunnelInitCount == 0) {
        MMV_LOG_ERR("err->g_uiPxtSubTunnelInitCount is 0");
        return 1;
    }
    if (g_uiPxtSubTunnelInitCount == 1) {
        int ret = MediaPxtUnBindTunnel(MEDIA_SOCK_DATA);
        MMV_LOG_INFO("pxt unbind data tunnels return:%d", ret);
        ret = MediaPxtUnBindTunnel(MEDIA_SOCK_VIDEO);
        MMV_LOG_INFO("pxt unbind video tunnels return:%d", ret);
    } else {
        MMV_LOG_INFO("no need stop & unbind tunnels InitCount:%d", g_uiPxtSubTunnelInitCount);
    }
    g_uiPxtSubTunnelInitCount--;
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVPxtBindSubTunnel(uint32_t uiStreamKind, uint32_t uiBind,
                                               uint32_t bDataConf)
{
    if (!VideoRunsThroughPxt()) {
        return 0;
    }
    if (uiStreamKind == 0) {
        int ret = MediaPxtBindTunnel(MEDIA_SOCK_VIDEO, static_cast<int>(uiBind));
        MMV_LOG_INFO("pxt bind %d video tunnels return:%d", uiBind, ret);
        return 0;
    }
    const uint32_t self = bDataConf != 0 ? MMV_DATA_TUNNEL_DATACONF : MMV_DATA_TUNNEL_CALL;
    const uint32_t other = self ^ (MMV_DATA_TUNNEL_CALL | MMV_DATA_TUNNEL_DATACONF);
    if (uiBind != 0) {
        g_uiModuleUseDataSubTunnel |= self;
    } else {
        g_uiModuleUseDataSubTunnel &= ~self;
        if ((g_uiModuleUseDataSubTunnel & other) != 0) {
            // The other side still sends through the data sub-tunnel: it stays bound.
            if (bDataConf != 0) {
                MMV_LOG_INFO(
                    "DataConf Req Stop pxt channel  g_uiModuleUseDataSubTunnel is %u, "
                    "Call is used this pxt",
                    g_uiModuleUseDataSubTunnel);
            } else {
                MMV_LOG_INFO(
                    "Call Req Stop pxt channel  g_uiModuleUseDataSubTunnel is %u, "
                    "dataconf is used this pxt",
                    g_uiModuleUseDataSubTunnel);
            }
            return 0;
        }
    }
    int ret = MediaPxtBindTunnel(MEDIA_SOCK_DATA, static_cast<int>(uiBind));
    MMV_LOG_INFO("pxt bind %d data tunnels return:%d", uiBind, ret);
    return 0;
}

}  // extern "C"
