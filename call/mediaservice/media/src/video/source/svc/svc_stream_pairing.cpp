// Pairing of an encoder with the decoder of its RTCP, and the sender SSRC with which the down
// streams' RTCP encoders report: the SSRC of the largest up stream.

#include "mmv_service.h"
#include "mmv_upstream.h"

int32_t EngineEncoderConnect(ZEV_V_HANDLE hEncoder, ZEV_V_HANDLE hDecoder)
{
    MMV_LOG_INFO("zev_V_Encoder_Connect hEncChannel:%p hDecChannel:%p", hEncoder, hDecoder);
    int32_t ret = ZEV_V_Encoder_Connect(hEncoder, hDecoder);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_Connect:ret(%d)", ret);
        return ret;
    }
    MMV_LOG_INFO("ZEV_V_Encoder_Connect ok");
    return 0;
}

uint32_t MmvMainUpStreamSsrc(const tagMMVINSTANCE *pstMmv)
{
    uint32_t bestWidth = 0;
    uint32_t bestHeight = 0;
    uint32_t bestSsrc = 0;
    for (const tagMMVUPSTREAM &up : pstMmv->astSvcUpStream) {
        uint32_t ssrc = MmvUpSsrcGet(&up);
        if (ssrc == 0) {
            continue;
        }
        uint32_t width = 0;
        uint32_t height = 0;
        MmvUpSizeGet(&up, &width, &height);
        // Not below in either side: among equal sizes the later entry wins.
        if (width >= bestWidth && height >= bestHeight) {
            bestWidth = width;
            bestHeight = height;
            bestSsrc = ssrc;
        }
    }
    if (bestSsrc == 0) {
        MMV_LOG_WARN("upstream not exist, set rtcpSSRC as 0!!");
    }
    return bestSsrc;
}

void SVCUpdateDownStreamEncSsrc(tagMMVINSTANCE *pstMmv)
{
    uint32_t mainSsrc = MmvMainUpStreamSsrc(pstMmv);
    MMV_LOG_INFO("update downstream enc ssrc:%u", mainSsrc);
    MmvDownStreamLocked locked(pstMmv);
    for (const tagMMVDOWNSTREAM &down : pstMmv->astSvcDownStream) {
        if (down.uiSsrc == 0 || down.hEncChannel == nullptr) {
            continue;
        }
        ZEV_V_LOCAL_SSRC ssrc{};
        ssrc.uiMediaSsrc = down.uiSsrc;
        ssrc.uiSenderSsrc = mainSsrc;
        int32_t ret = ZEV_V_Encoder_SetLocalSSRC(down.hEncChannel, &ssrc);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Encoder_SetLocalSSRC:ret(%d)", ret);
        }
    }
}
