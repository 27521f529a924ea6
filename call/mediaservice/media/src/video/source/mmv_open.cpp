// Channel and stream open: the instance record and its handle, then a stream's settings, capture
// and preview, bandwidth estimation, socket binding, threads and the command queue.
//
// Every setting is copied before any thread starts: the threads read the instance from their
// first moment. A stream opened again rewrites them while its threads run: the encoder settings,
// transport words and send counters are written with g_hSvcHanderLock and g_hSvcSendLock both
// held, so the command-queue worker and the statistics thread (under the first) and the encoder
// packet send path (under the second) each read them whole under a lock of its own; what the
// engine's messages, the keep-alive and receive threads and the capture feeder read is written
// under the instance list's lock as well.

#include <cstring>

#include "mmv_capture.h"
#include "mmv_service.h"
#include "mmv_stream.h"
#include "nuv_mask_keyword.h"

namespace {

constexpr size_t kAddrField = 40;
constexpr uint32_t kCameraWidth = 1280;
constexpr uint32_t kCameraHeight = 720;
constexpr uint32_t kBweFloor = 64;  // kbit/s: least rate, and what the line's overhead takes
constexpr uint32_t kNoKeyInterval = 0xFFFFFFFFu;

struct CodecName {
    const char *pcName;
    int32_t enType;
};

const CodecName kCodecNames[] = {
    {"H263", MMV_CODEC_H263},
    {"H264", MMV_CODEC_H264},
    {"H265", MMV_CODEC_H265},
};

int32_t EncoderCodecType(const char (&acName)[32])
{
    for (const CodecName &c : kCodecNames) {
        if (strncmp(acName, c.pcName, sizeof(acName)) == 0) {
            return c.enType;
        }
    }
    MMV_LOG_ERR(" err>encoder uiPayloadType is unknown");
    return MMV_CODEC_UNKNOWN;
}

// An address text within its 40-byte field, always terminated.
void CopyAddr(char (&acOut)[kAddrField], const char (&acIn)[kAddrField])
{
    size_t n = strnlen(acIn, kAddrField - 1);
    memcpy(acOut, acIn, n);
    acOut[n] = '\0';
}

void StartPreviewSteps(tagMMVINSTANCE *pstMmv, tagMMVOPENPARAMS *pstParams)
{
    VideoOpenDevice(pstMmv, &pstParams->stDevice);
    SetLocalRenderParams(pstMmv, pstParams);
    StartLocalPreview(pstMmv);
}

void SetBasicEncoderParam(tagMMVINSTANCE *pstMmv, tagMMVOPENPARAMS *pstParams)
{
    tagMMVCODEC &enc = pstParams->stEncoder;
    enc.ucPacketMode = 1;
    pstMmv->enEncCodecType = EncoderCodecType(enc.acCodecName);
    if (MmvCaptureType(pstMmv) == MMV_CAPTURE_CAMERA) {
        enc.uiFrameWidth = kCameraWidth;
        enc.uiEncWidth = kCameraWidth;
        enc.uiFrameHeight = kCameraHeight;
        enc.uiEncHeight = kCameraHeight;
    }
    pstMmv->uiEncWidth = enc.uiEncWidth;
    pstMmv->uiEncHeight = enc.uiEncHeight;
    {
        // The capture feeder, started by a first open's preview, reads it under the list lock.
        MmvListed listed(pstMmv);
        pstMmv->uiEncFrameRate = enc.uiEncFrameRate;
    }
    pstMmv->uiEncPayloadType = enc.uiPayloadType;
    pstMmv->uiFirRespInterval = enc.uiExt7;
    pstMmv->uiProfile = enc.usProfile;
    pstMmv->ucPacketMode = enc.ucPacketMode;
    pstMmv->uiLineBandwidth = enc.uiBitRate;
    pstMmv->uiKeyInterval = enc.usKeyInterval != 0 ? enc.usKeyInterval : kNoKeyInterval;
    MMV_LOG_INFO("ucKeyInterval:%u", enc.usKeyInterval);
    MMV_LOG_INFO("uiProfile:%u, ucPacketMode:%u, uiKeyFrameInterval:%u", pstMmv->uiProfile,
                 pstMmv->ucPacketMode, pstMmv->uiKeyInterval);
}

void SetOtherParam(tagMMVINSTANCE *pstMmv, const tagMMVOPENPARAMS *pstParams)
{
    const tagMMVCODEC &dec = pstParams->stDecoder;
    pstMmv->uiDecPayloadType = dec.uiPayloadType;
    pstMmv->uiLineBandwidth = dec.uiBitRate;
    pstMmv->uiDownStreamNum = dec.uiTable1Num;
    pstMmv->uiDecTable2Num = dec.uiTable2Num;
    if (dec.uiTable2Num != 0) {
        memcpy(pstMmv->astDecTable2, dec.astTable2, sizeof(pstMmv->astDecTable2));
    } else {
        memset(pstMmv->astDecTable2, 0, sizeof(pstMmv->astDecTable2));
    }
    memcpy(pstMmv->ausDecPt, dec.ausPt, sizeof(pstMmv->ausDecPt));
    memcpy(pstMmv->ausDecPtType, dec.ausPtCodecType, sizeof(pstMmv->ausDecPtType));
    pstMmv->usDecPtNum = dec.usPtNum;

    const tagMMVTRANS &trans = pstParams->stTrans;
    pstMmv->uiMtu = trans.uiMtu;
    pstMmv->uiRtpSendNum = 0;
    pstMmv->uiRtcpSendNum = 0;
    pstMmv->uiRtpSendFailNum = 0;
    {
        // Engine message threads and the stream's own threads, which may already run when a
        // stream is opened again, read these under the list lock.
        MmvListed listed(pstMmv);
        CopyAddr(pstMmv->acLocalIp, trans.acLocalIp);
        CopyAddr(pstMmv->acRemoteIp, trans.acRemoteIp);
        pstMmv->usLocalPort = trans.usLocalPort;
        pstMmv->usRemotePort = trans.usRemotePort;
        pstMmv->bDecodeSuccess = 0;
        pstMmv->pfnCallBack = pstParams->pfnCallBack;
        pstMmv->pUserData = pstParams->pUserData;
        pstMmv->pfnSessionCallBack = pstParams->pfnSessionCallBack;
        pstMmv->pSessionUserData = pstParams->pSessionUserData;
        pstMmv->uiArsSwitch1 = pstParams->uiBweSwitch1;
        pstMmv->uiArsSwitch2 = pstParams->uiBweSwitch2;
        pstMmv->uiKeepAliveInterval = pstParams->uiKeepAliveInterval;
        pstMmv->uiSsrcSendStart = pstParams->uiSsrcSendStart;
    }
    __atomic_fetch_add(&pstMmv->uiRemoteGen, 1u, __ATOMIC_ACQ_REL);
    pstMmv->bTmmbrEnabled = pstParams->bTmmbrEnabled;
    pstMmv->uiRtpHdrExtId = pstParams->uiRtpHdrExtId;
    pstMmv->uiSsrcSendEnd = pstParams->uiSsrcSendEnd;
    pstMmv->uiCaptureRotation = pstParams->stDevice.uiVideoOrient;
    pstMmv->bEncParamFlag = 1;
    MmvSrtpRecvAtOpen(pstMmv, trans.bSrtp);
    MMV_LOG_INFO(
        "bEnableArs:%u, bArsCtrlFec:%u, bArsCtrlFrameSize:%u, bArsCtrlFrameRate:%u, "
        "uiRtpHdrExtId:%u uiSsrcSendStart:%d uiSsrcSendEnd:%d",
        1u, 1u, 1u, 1u, pstMmv->uiRtpHdrExtId, pstMmv->uiSsrcSendStart, pstMmv->uiSsrcSendEnd);
}

void SetBweParam(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv->uiLineBandwidth == 0) {
        MMV_LOG_INFO("linebandwidth(%u)", pstMmv->uiLineBandwidth);
        return;
    }
    const uint32_t type = MmvCaptureType(pstMmv);
    if (type != MMV_CAPTURE_CAMERA && type != MMV_CAPTURE_PICTURE) {
        MMV_LOG_INFO("pstMmv->enCaptureType (%d)", type);
        return;
    }
    ZEV_V_BWE_PARAMS bwe;
    memset(&bwe, 0, sizeof(bwe));
    bwe.uiMode = pstMmv->uiArsSwitch1 == 1 || pstMmv->uiArsSwitch2 == 1 ? 1 : 0;
    uint32_t line = pstMmv->uiLineBandwidth;
    bwe.uiBitRate = line >= 2 * kBweFloor ? line - kBweFloor : kBweFloor;
    bwe.uiMinBitRate = kBweFloor;
    bwe.uiMaxBitRate = bwe.uiBitRate;
    MMV_LOG_INFO("bweBitRate(%u), bweMaxBiteRate(%u), bweMinBitRate(%u), pxtMode(%d)",
                 bwe.uiBitRate, bwe.uiMaxBitRate, bwe.uiMinBitRate, bwe.uiMode);
    int32_t ret = ZEV_V_Engine_SetBWEParam(&bwe);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>>ZEV_V_Engine_SetBWEParam;ret(%d)", ret);
    }
}

// The common tail of both paths: command queue, keep-alive sender and RTCP send thread.
void OpenStreamTail(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv->bVideoQueueOwner == 0) {
        MMV_LOG_INFO("VideoQueueInit!");
        if (VideoQueueInit() == 0) {
            MMV_LOG_INFO("VideoQueueSetCallBack!");
            VideoQueueSetCallBack(VideoQueueDeal, VideoNotifySVCThreadExit);
            pstMmv->bVideoQueueOwner = 1;
        } else {
            MMV_LOG_ERR("VideoQueueInit error!");
        }
    }
    pstMmv->ulOpenSwitch |= MMV_SWITCH_CAPTURE;
    MMV_LOG_INFO("open switch:%x, start switch:%x", pstMmv->ulOpenSwitch, pstMmv->ulStartSwitch);
    MmvOpenKeepAlive(pstMmv);
    MmvStartRtcpSendThread(pstMmv);
}

}  // namespace

extern "C" {

ZEV_SVC_VIDEO_API uint32_t MMVOpenChannel(void **phMmv)
{
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return 2;
    }
    if (phMmv == nullptr) {
        MMV_LOG_ERR("phMmv is null!");
        return 4;
    }
    if (*phMmv != nullptr && CheckInstance(*phMmv) != 0) {
        MMV_LOG_INFO("reopening!!!!!!");
        return 0;
    }
    MMV_LOG_INFO("first opening!!!!!!");
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(
        OSAK_MemMallocS(sizeof(tagMMVINSTANCE), 0, __LINE__, __FILE__));
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("err>malloc(MMV)");
        *phMmv = nullptr;
        return 5;
    }
    pstMmv->uiMtu = MMV_MTU_DEFAULT;
    MmvSetCaptureType(pstMmv, MMV_CAPTURE_NONE);
    MmvDownStreamLockInit(pstMmv);
    if (MmvListAppend(pstMmv) != 0) {
        MMV_LOG_ERR("err>malloc error");
        MmvDownStreamLockDestroy(pstMmv);
        OSAK_MemFreeD(pstMmv, __LINE__, __FILE__);
        // The handle is handed out only once the channel is listed.
        *phMmv = nullptr;
        return 1;
    }
    *phMmv = pstMmv;
    MMV_LOG_INFO("RETURN");
    return 0;
}

ZEV_SVC_VIDEO_API uint32_t MMVOpenStream(void *hMmv, tagMMVOPENPARAMS *pstParams)
{
    if (g_bMmvInited.load() == 0) {
        MMV_LOG_ERR("mmv is uninit!");
        return 2;
    }
    if (hMmv == nullptr || pstParams == nullptr) {
        MMV_LOG_ERR("pstMmv or pstParams is null!");
        return 4;
    }
    if (CheckInstance(hMmv) == 0) {
        MMV_LOG_ERR("can not find the instance!");
        return 1;
    }
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(hMmv);
    const tagMMVTRANS &trans = pstParams->stTrans;
    // A preview sends to itself: the far end is the stream's own address and port (the session
    // makes it so for a preview it is asked for). A far end on our address at another port (a
    // relay on the device, a second client on the machine) is a far end.
    const uint32_t bPreview = strncmp(trans.acLocalIp, trans.acRemoteIp, kAddrField) == 0 &&
                                      trans.usLocalPort == trans.usRemotePort
                                  ? 1
                                  : 0;
    MMV_LOG_INFO("MMVOpenStream->bPreview:%d", bPreview);
    char local[NUV_MASK_OUT_MIN] = "";
    char remote[NUV_MASK_OUT_MIN] = "";
    char addr[kAddrField];
    CopyAddr(addr, trans.acLocalIp);
    if (nuv_filter_ipaddr_str(addr, local, sizeof(local)) != 0) {
        local[0] = '\0';
    }
    CopyAddr(addr, trans.acRemoteIp);
    if (nuv_filter_ipaddr_str(addr, remote, sizeof(remote)) != 0) {
        remote[0] = '\0';
    }
    MMV_LOG_INFO("trans(local[%s:%d],remote[%s:%d],ipType[%d], uiMtu:%d bSupportNack:%d)", local,
                 trans.usLocalPort, remote, trans.usRemotePort, trans.uiIpType, trans.uiMtu,
                 trans.bSupportNack);
    // Known before the preview starts: its view-refresh event tells a preview (21) from a
    // stream (18).
    pstMmv->bPreview = bPreview;

    if (bPreview == 1) {
        StartPreviewSteps(pstMmv, pstParams);
    } else {
        if (pstMmv->hLclRender == nullptr && MmvCaptureType(pstMmv) == MMV_CAPTURE_NONE) {
            StartPreviewSteps(pstMmv, pstParams);
        }
        {
            MmvLockHeld work(g_hSvcHanderLock);
            MmvLockHeld sending(g_hSvcSendLock);
            SetBasicEncoderParam(pstMmv, pstParams);
            SetOtherParam(pstMmv, pstParams);
        }
        SetBweParam(pstMmv);
        pstMmv->ulOpenSwitch = 0xFFFFFFFFu;
        MMV_LOG_INFO("NOT video preview,open switch:%x", pstMmv->ulOpenSwitch);
        SetOtherSocketParam(pstMmv);
        MmvStartRecvThread(pstMmv);
        MmvStartNetThread(pstMmv);
    }
    OpenStreamTail(pstMmv);
    MMV_LOG_INFO("Leave (%p)", hMmv);
    return 0;
}

}  // extern "C"
