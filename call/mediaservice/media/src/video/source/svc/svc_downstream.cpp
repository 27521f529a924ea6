// The SVC down streams: creating a stream's decoder and RTCP encoder, releasing them, and the
// remote render of a stream. Runs under MmvRenderOpsLocked; entries change under the down-stream
// table lock, and engine objects are stopped and deleted only once no entry shows them.

#include <cstring>
#include <mutex>

#include "mmv_capture.h"
#include "mmv_downstream.h"
#include "mmv_send.h"
#include "mmv_service.h"
#include "mmv_upstream.h"
#include "zev_svc_srtp.h"

std::atomic<uint32_t> g_enChannelMode{0};

namespace {

constexpr uint32_t kEncChannelMode = 1;
constexpr uint32_t kDecChannelMode = 1;
constexpr uint32_t kSvcChannelMode = 2;
constexpr uint32_t kFirMethod = 1;
constexpr uint32_t kAdaptiveDisplay = 6;
constexpr uint32_t kOpenedSvcDown = 0x8;

// Decoder messages registered per down stream, in order, with their failure texts.
struct DecoderMsg {
    uint32_t uiId;
    const char *pcRegisterErr;
    const char *pcRemoveErr;
};
const DecoderMsg kDecoderMsgs[] = {
    {ZEV_V_MSG_DECODE_SIZE_CHANGED,
     "err>ZEV_V_Engine_SetMsgCallback(ZEV_V_MSG_DECODE_SIZE_CHANGED):ret(%d)",
     "err>>dereg ZEV_V_Engine_SetMsgCallback(ZEV_V_MSG_DECODE_SIZE_CHANGED):ret(%d)"},
    {ZEV_V_MSG_IDR_RECIEVE, "err>ZEV_V_Engine_SetMsgCallback(ZEV_V_MSG_IDR_RECIEVE):ret(%d)",
     "err>>dereg ZEV_V_Engine_SetMsgCallback(ZEV_V_MSG_IDR_RECIEVE):ret(%d)"},
    {ZEV_V_MSG_IDR_REQUEST, "err>ZEV_V_Engine_SetMsgCallback(ZEV_V_MSG_IDR_REQUEST) :ret(%d)",
     "err>>dereg ZEV_V_Engine_SetMsgCallback(ZEV_V_MSG_IDR_REQUEST):ret(%d)"},
};

// Decode protocol of the codec list -> engine codec type (0 for none).
uint32_t DecoderCodecType(uint16_t usProtocol)
{
    switch (usProtocol) {
    case 0:
        return 2000;
    case 2:
        return 2030;
    default:
        return 0;
    }
}

uint64_t UserOf(const void *pv)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pv));
}

bool SvcFrameHookSet()
{
    return g_stFrameCallbacks.pfnSvc.load() != nullptr;
}

// The RTP decoder with its jitter-buffer, PXT and statistics settings and its messages. The
// first failure is recorded and ends these steps; the creation goes on.
void SVCCreateRTPDecoder(tagMMVINSTANCE *pstMmv, tagMMVDOWNSTREAM *pstWork)
{
    int32_t ret = ZEV_V_Decoder_Create(&pstWork->hDecChannel, kDecChannelMode, ZEV_V_ROLE_MEDIA);
    if (ret != ZEV_V_OK) {
        pstWork->hDecChannel = nullptr;
        MMV_ZEV_ERR("err>ZEV_V_Decoder_Create:ret(%d)", ret);
        return;
    }
    const bool pxt = pstMmv->uiArsSwitch1 == 1 || pstMmv->uiArsSwitch2 == 1;
    ZEV_V_PXT_PARAMS pxtParams{pxt ? 1500u : 0u, 0};
    ZEV_V_JB_PARAMS jb{0, pxt ? 6000u : 2500u};
    ret = ZEV_V_Decoder_SetPXTParam(pstWork->hDecChannel, pxt ? 1 : 0, &pxtParams);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Decoder_SetPXTParam:ret(%d)", ret);
        return;
    }
    ret = ZEV_V_Decoder_SetJBParam(pstWork->hDecChannel, &jb);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Decoder_SetJBParam:ret(%d)", ret);
        return;
    }
    MMV_LOG_INFO("set hDecChannel(%p) pxtEnable(%d) uiFrameBuildDelay(%d) uiMaxJbDepth(%d)",
                 pstWork->hDecChannel, pxt ? 1 : 0, pxtParams.uiFrameBuildDelay, jb.uiMaxJbDepth);
    ZEV_V_CODER_CHR_PARAMS chr{{33, 5, 25}};
    ret = ZEV_V_Decoder_SetChrParams(pstWork->hDecChannel, &chr);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Decoder_SetChrParams:ret(%d)", ret);
        return;
    }
    for (const DecoderMsg &m : kDecoderMsgs) {
        ret = ZEV_V_Engine_SetMsgCallback(UserOf(pstMmv), m.uiId, pstWork->hDecChannel,
                                          NotifyFromZev);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR(m.pcRegisterErr, ret);
            MMV_LOG_ERR("err>RegisterSVCZevMsgCallback:ret");
            return;
        }
    }
    MMV_LOG_INFO("ZEV_V_Decoder_Create(0x%p) OK.", pstWork->hDecChannel);
}

// One decoder parameter record per entry of the codec list: false on the first failure.
bool SetSvcSingleRemoteVideoParams(const tagMMVINSTANCE *pstMmv, const tagMMVDOWNSTREAM &work)
{
    g_enChannelMode.store(kSvcChannelMode);
    ZEV_V_DECODER_PARAMS params{};
    params.uiMode = 2;
    params.uiWidth = work.uiWidth;
    params.uiHeight = work.uiHeight;
    params.uiWord10 = 1;
    params.uiWord11 = 1;
    params.eAntiPktLoss = 30;
    const uint32_t num =
        pstMmv->usDecPtNum < MMV_CODEC_PT_NUM ? pstMmv->usDecPtNum : MMV_CODEC_PT_NUM;
    for (uint32_t k = 0; k < num; k++) {
        params.uiCodecType = DecoderCodecType(pstMmv->ausDecPtType[k]);
        if (params.uiCodecType == 0) {
            MMV_LOG_ERR("err>SetSvcSingleRemoteVideoParams fail, decode protocol is invalid.");
            return false;
        }
        params.uiPayloadType = pstMmv->ausDecPt[k];
        int32_t ret = ZEV_V_Decoder_SetParams(work.hDecChannel, &params);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Decoder_SetParams:ret(%d)", ret);
            return false;
        }
    }
    return true;
}

// Creates the coders of a taken entry into pstWork (the entry itself is at pstEntry, whose
// address the encoder's packet callback gets). False when the creation failed; what was made
// is in pstWork.
bool SVCCreateDownStreamCoder(tagMMVINSTANCE *pstMmv, tagMMVDOWNSTREAM *pstEntry,
                              tagMMVDOWNSTREAM *pstWork)
{
    MMV_LOG_INFO(">>>>create down coder(%u) Enter", pstWork->uiSsrc);
    int32_t ret = ZEV_V_Encoder_Create(&pstWork->hEncChannel, kEncChannelMode, ZEV_V_ROLE_RTCP);
    if (ret != ZEV_V_OK) {
        pstWork->hEncChannel = nullptr;
        MMV_ZEV_ERR("err>>ZEV_V_Encoder_Create:ret(%d)!", ret);
        return false;
    }
    ret = ZEV_V_Encoder_SetPktCallBack(pstWork->hEncChannel, VideoSvcEncoderSendProcAddMutex,
                                       UserOf(pstEntry), nullptr);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>>ZEV_V_Encoder_SetPktCallBack(VideoSvcEncoderSendProcAddMutex):ret(%d)!",
                    ret);
        return false;
    }
    const uint32_t type = MmvCaptureType(pstMmv);
    if (type == MMV_CAPTURE_CAMERA || type == MMV_CAPTURE_PICTURE) {
        ret = ZEV_V_Engine_SetMsgCallback(UserOf(pstMmv), ZEV_V_MSG_BITRATE_REPORT, nullptr,
                                          NotifyFromZev);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>>ZEV_V_Engine_SetMsgCallback  ZEV_V_MSG_BITRATE_REPORT:ret(%d)", ret);
            MMV_LOG_ERR("err>RegisterSvcLocalTmmbrCallback!iRet:%d", 1);
            return false;
        }
    }
    SVCCreateRTPDecoder(pstMmv, pstWork);
    if (SvcFrameHookSet()) {
        ret = ZEV_V_DFX_SetHookCallback(pstWork->hDecChannel, CallbackSVCFrame, pstWork->uiSsrc,
                                        ZEV_V_HOOK_DECODER_OUTPUT, CallbackSVCFrame);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>>ZEV_V_DFX_SetHookCallback(ZEV_V_HOOK_DECODER_OUTPUT):ret(%d)", ret);
            return false;
        }
        MMV_LOG_INFO("RegisterSVCFrameCallbak ok : %d, decHandle %p ssrc : %u", 0,
                     pstWork->hDecChannel, pstWork->uiSsrc);
    }
    if (EngineEncoderConnect(pstWork->hEncChannel, pstWork->hDecChannel) != 0) {
        MMV_LOG_ERR("fail to connect encoder to decoder for downstream(%u)!", pstWork->uiSsrc);
        return false;
    }
    pstWork->bConnected = 1;
    const bool media =
        type == MMV_CAPTURE_CAMERA || type == MMV_CAPTURE_PICTURE || type == MMV_CAPTURE_DATA;
    ZEV_V_RTCP_PARAMS rtcp{};
    rtcp.uiRtcpMode = 1;
    rtcp.bEnableTmmbr = media ? pstMmv->bTmmbrEnabled : 0;
    ret = ZEV_V_Encoder_SetRtcpParams(pstWork->hEncChannel, &rtcp);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_SetRtcpParams:ret(%d)", ret);
    }
    ret = ZEV_V_Decoder_SetFirParams(pstWork->hDecChannel, kFirMethod);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Decoder_SetFirParams:ret(%d)", ret);
        MMV_LOG_ERR("fail to  set rtcp params for downstream(%u)!", pstWork->uiSsrc);
        return false;
    }
    if (!SetSvcSingleRemoteVideoParams(pstMmv, *pstWork)) {
        MMV_LOG_ERR("SetSvcSingleRemoteVideoParamsNew for downstream(%u)!", pstWork->uiSsrc);
        return false;
    }
    MmvBitsSet(&pstMmv->ulChannelOpened, kOpenedSvcDown);
    if (pstMmv->uiRtpHdrExtId >= 1 && pstMmv->uiRtpHdrExtId <= 14 &&
        pstMmv->enEncCodecType == MMV_CODEC_H264) {
        const uint8_t id = static_cast<uint8_t>(pstMmv->uiRtpHdrExtId);
        ret = ZEV_V_Decoder_SetHighExtAttribute(pstWork->hDecChannel,
                                                ZEV_V_DECODER_RTPHEADEXT_HARQ_ID, &id, sizeof(id));
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Decoder_SetHighExtAttribute:ret(%d)", ret);
        } else {
            MMV_LOG_INFO("ZEV_V_Decoder_SetHighExtAttribute ok uiHarqId(%d)", id);
        }
    }
    ZEV_V_LOCAL_SSRC ssrc{};
    ssrc.uiMediaSsrc = pstWork->uiSsrc;
    ssrc.uiSenderSsrc = MmvMainUpStreamSsrc(pstMmv);
    ret = ZEV_V_Encoder_SetLocalSSRC(pstWork->hEncChannel, &ssrc);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_SetLocalSSRC:ret(%d)", ret);
        return false;
    }
    // The start flags are set whether or not the start succeeds: a release then stops them.
    ret = ZEV_V_Decoder_Start(pstWork->hDecChannel);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Decoder_Start:ret(%d)", ret);
    }
    pstWork->bDecStart = 1;
    ret = ZEV_V_Encoder_Start(pstWork->hEncChannel);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_Start:ret(%d)", ret);
    }
    pstWork->bEncStart = 1;
    return true;
}

// Removes the decoder-output hook of a stream (in the table or detached): 0, or 1 on failure.
uint32_t RemoveFrameHook(uint32_t uiIndex, const tagMMVDOWNSTREAM &down)
{
    MMV_LOG_INFO("index:%u,ssrc : %u", uiIndex, down.uiSsrc);
    int32_t ret = ZEV_V_DFX_SetHookCallback(down.hDecChannel, nullptr, down.uiSsrc,
                                            ZEV_V_HOOK_DECODER_OUTPUT, nullptr);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>>ZEV_V_DFX_SetHookCallback(ZEV_V_HOOK_DECODER_OUTPUT):ret(%d)", ret);
        return 1;
    }
    return 0;
}

// Stops and deletes what a detached entry held; every step runs whatever the others gave.
void ReleaseDetachedEntry(const tagMMVINSTANCE *pstMmv, uint32_t uiIndex, tagMMVDOWNSTREAM *pstDown)
{
    int32_t ret;
    if (pstDown->bRenderStart != 0 && pstDown->hRmtRender != nullptr) {
        ret = ZEV_V_Render_Stop(pstDown->hRmtRender);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Render_Stop:ret(%d)", ret);
        }
        pstDown->bRenderStart = 0;
    }
    if (pstDown->hRmtRender != nullptr) {
        ret = ZEV_V_Render_RemoveStream(pstDown->hRmtRender);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Render_RemoveStream:ret(%d)", ret);
        }
        ret = ZEV_V_Render_Delete(pstDown->hRmtRender);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Render_Delete:ret(%d)", ret);
        }
        pstDown->hRmtRender = nullptr;
    }
    if (pstDown->bEncStart != 0 && pstDown->hEncChannel != nullptr) {
        ret = ZEV_V_Encoder_Stop(pstDown->hEncChannel);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Encoder_Stop:ret(%d)", ret);
        }
        pstDown->bEncStart = 0;
    }
    if (pstDown->bDecStart != 0 && pstDown->hDecChannel != nullptr) {
        ret = ZEV_V_Decoder_Stop(pstDown->hDecChannel);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Decoder_Stop:ret(%d)", ret);
        }
        pstDown->bDecStart = 0;
    }
    if (SvcFrameHookSet() && pstDown->hDecChannel != nullptr) {
        (void)RemoveFrameHook(uiIndex, *pstDown);
    }
    if (pstDown->hDecChannel != nullptr) {
        bool removed = true;
        for (const DecoderMsg &m : kDecoderMsgs) {
            ret =
                ZEV_V_Engine_SetMsgCallback(UserOf(pstMmv), m.uiId, pstDown->hDecChannel, nullptr);
            if (ret != ZEV_V_OK) {
                MMV_ZEV_ERR(m.pcRemoveErr, ret);
                removed = false;
                break;
            }
        }
        if (removed) {
            MMV_LOG_INFO("DeRegisterSVCZevMsgCallback OK, ssrc: %u, decChannel:%p", pstDown->uiSsrc,
                         pstDown->hDecChannel);
        }
    }
    if (pstDown->bConnected != 0 && pstDown->hEncChannel != nullptr) {
        ret = ZEV_V_Encoder_Disconnect(pstDown->hEncChannel);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Encoder_Disconnect:ret(%d)", ret);
        }
        pstDown->bConnected = 0;
    }
    if (pstDown->hEncChannel != nullptr) {
        ret = ZEV_V_Encoder_Delete(pstDown->hEncChannel);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Encoder_Delete:ret(%d)", ret);
        }
    }
    if (pstDown->hDecChannel != nullptr) {
        ret = ZEV_V_Decoder_Delete(pstDown->hDecChannel);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Decoder_Delete:ret(%d)", ret);
        }
    }
    MMV_LOG_INFO("<<< Release Down Stream coder uiIndex (%u) Leave", uiIndex);
}

// Deletes a render that no entry shows; the failure is recorded.
void DeleteRender(ZEV_V_HANDLE hRender)
{
    int32_t ret = ZEV_V_Render_Delete(hRender);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Render_Delete:ret(%d)", ret);
    }
}

std::recursive_mutex g_renderOps;

}  // namespace

MmvRenderOpsLocked::MmvRenderOpsLocked()
{
    g_renderOps.lock();
}

MmvRenderOpsLocked::~MmvRenderOpsLocked()
{
    g_renderOps.unlock();
}

uint32_t SVCCreateDownStream(tagMMVINSTANCE *pstMmv, const tagMMVSVCRENDER *pstRender)
{
    if (pstMmv == nullptr || pstRender == nullptr) {
        MMV_LOG_ERR("Invalid param!");
        return MMV_DOWN_STREAM_NONE;
    }
    if (pstRender->uiSsrc == 0 || pstRender->uiWidth == 0 || pstRender->uiHeight == 0) {
        MMV_LOG_ERR("Fields of MMVSVCRENDER error, %d %u*%u!", pstRender->uiSsrc,
                    pstRender->uiWidth, pstRender->uiHeight);
        return MMV_DOWN_STREAM_NONE;
    }
    const uint32_t ssrc = pstRender->uiSsrc;
    uint32_t index = MMV_DOWN_STREAM_NONE;
    tagMMVDOWNSTREAM work;
    {
        // Every entry is searched before a free one is taken: an SSRC held after a free entry
        // must not get a second entry.
        MmvDownStreamLocked locked(pstMmv);
        uint32_t held = MmvDownStreamFind(pstMmv, ssrc);
        if (held != MMV_DOWN_STREAM_NONE) {
            MMV_LOG_INFO("stream(%u) is existed!", ssrc);
            return held;
        }
        for (uint32_t i = 0; i < MMV_SVC_DOWN_STREAM_NUM; i++) {
            if (pstMmv->astSvcDownStream[i].uiSsrc == 0) {
                index = i;
                break;
            }
        }
        if (index == MMV_DOWN_STREAM_NONE) {
            MMV_LOG_ERR("create downstream(%u) fail, no free stream!", ssrc);
            return MMV_DOWN_STREAM_NONE;
        }
        tagMMVDOWNSTREAM &entry = pstMmv->astSvcDownStream[index];
        memset(&entry, 0, sizeof(entry));
        entry.uiWidth = pstRender->uiWidth;
        entry.uiHeight = pstRender->uiHeight;
        entry.uiRenderAttr = pstRender->uiRenderAttr;
        __atomic_store_n(&entry.uiSsrc, ssrc, __ATOMIC_RELEASE);
        work = entry;
    }
    tagMMVDOWNSTREAM *entry = &pstMmv->astSvcDownStream[index];
    const bool made = SVCCreateDownStreamCoder(pstMmv, entry, &work);
    {
        // The coders become visible to the other threads at once, with their state; the receive
        // counters the entry gathered meanwhile stay.
        MmvDownStreamLocked locked(pstMmv);
        entry->hEncChannel = work.hEncChannel;
        entry->bEncStart = work.bEncStart;
        entry->bConnected = work.bConnected;
        entry->hDecChannel = work.hDecChannel;
        entry->bDecStart = work.bDecStart;
    }
    if (!made) {
        MMV_LOG_ERR("Fail to create coder for downstream!");
        SVCReleaseDownStreamCoder(pstMmv, ssrc);
        return MMV_DOWN_STREAM_NONE;
    }
    MMV_LOG_INFO("<<<<create downstream(%u) Leave", ssrc);
    return index;
}

uint32_t SVCReleaseDownStreamCoder(tagMMVINSTANCE *pstMmv, uint32_t uiSsrc)
{
    uint32_t index;
    tagMMVDOWNSTREAM gone;
    {
        MmvDownStreamLocked locked(pstMmv);
        index = MmvDownStreamFind(pstMmv, uiSsrc);
        if (index == MMV_DOWN_STREAM_NONE || !MmvDownStreamDetach(pstMmv, index, &gone)) {
            MMV_LOG_ERR("downstream(%u) not found!", uiSsrc);
            return 1;
        }
    }
    ReleaseDetachedEntry(pstMmv, index, &gone);
    MMV_LOG_INFO("destroy downstream(%u) ok!", uiSsrc);
    return 0;
}

uint32_t DeRegisterSVCFrameCallbak(tagMMVINSTANCE *pstMmv, uint32_t uiIndex)
{
    if (uiIndex >= MMV_SVC_DOWN_STREAM_NUM) {
        return 1;
    }
    return RemoveFrameHook(uiIndex, pstMmv->astSvcDownStream[uiIndex]);
}

int32_t GetRemoteRenderIndex(tagMMVINSTANCE *pstMmv, void *hWindow)
{
    if (pstMmv == nullptr || hWindow == nullptr) {
        MMV_LOG_ERR("err>window is null");
        return -1;
    }
    for (uint32_t i = 0; i < MMV_SVC_DOWN_STREAM_NUM; i++) {
        if (pstMmv->astSvcDownStream[i].hWindow == hWindow) {
            MMV_LOG_INFO("%p is using %p as svc [%u] remote window, closing",
                         static_cast<void *>(pstMmv), hWindow, i);
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

uint32_t MMVEnableSvcRemoteRender(tagMMVINSTANCE *pstMmv, void *hWindow, uint32_t uiIndex)
{
    if (pstMmv == nullptr || uiIndex >= MMV_SVC_DOWN_STREAM_NUM) {
        return 0;
    }
    tagMMVDOWNSTREAM &down = pstMmv->astSvcDownStream[uiIndex];
    if (down.bRenderStart != 0) {
        MMV_LOG_INFO("bRenderStart is on, not need to start !");
        return 1;
    }
    ZEV_V_HANDLE render = nullptr;
    int32_t ret = ZEV_V_Render_Create(&render, hWindow, 0);
    {
        MmvDownStreamLocked locked(pstMmv);
        down.hWindow = hWindow;
        down.hRmtRender = ret == ZEV_V_OK ? render : nullptr;
    }
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Render_Create(remote render):ret(%d)", ret);
        return 0;
    }
    if (down.hDecChannel == nullptr) {
        // The render stays, not started: a later disable or release deletes it.
        MMV_LOG_ERR("err>decoder handle is null!");
        return 0;
    }
    ret = ZEV_V_Render_AddStream(render, down.hDecChannel);
    const bool added = ret == ZEV_V_OK;
    if (!added) {
        MMV_ZEV_ERR("err>ZEV_V_Render_AddStream(remote render):ret(%d)", ret);
    }
    if (!added || RemoteRenderSetParams(pstMmv, render) != 0) {
        {
            MmvDownStreamLocked locked(pstMmv);
            down.hRmtRender = nullptr;
        }
        DeleteRender(render);
        return 0;
    }
    if (pstMmv->uiRmtDisplayMode == kAdaptiveDisplay) {
        MMV_LOG_INFO(
            "ZEV_V_Render_SetHighExtAttribute remote RENDER_DEV_ORITATION  "
            "DevideOrientation(%u)",
            pstMmv->uiRmtOrientation);
        (void)ZEV_V_Render_SetHighExtAttribute(render, ZEV_V_RENDER_DEV_ORITATION,
                                               &pstMmv->uiRmtOrientation,
                                               sizeof(pstMmv->uiRmtOrientation));
    }
    ret = ZEV_V_Render_Start(render);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Render_Start(remote render):ret(%d)", ret);
        return 0;
    }
    MmvDownStreamLocked locked(pstMmv);
    down.bRenderStart = 1;
    return 1;
}

uint32_t MMVDisableSvcRemoteRender(tagMMVINSTANCE *pstMmv, uint32_t uiIndex)
{
    if (pstMmv == nullptr || uiIndex >= MMV_SVC_DOWN_STREAM_NUM) {
        return 0;
    }
    tagMMVDOWNSTREAM &down = pstMmv->astSvcDownStream[uiIndex];
    MMV_LOG_INFO("Disable remote render, svcIndex: %u, bRenderStart: %u, window: %p, render: %p",
                 uiIndex, down.bRenderStart, down.hWindow, down.hRmtRender);
    if (down.hRmtRender == nullptr) {
        MMV_LOG_WARN("hZevRender is not created!");
        return 1;
    }
    ZEV_V_HANDLE render = down.hRmtRender;
    int32_t ret;
    if (down.bRenderStart != 0) {
        ret = ZEV_V_Render_Stop(render);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Render_Stop:ret(%d)", ret);
            return 0;
        }
        MmvDownStreamLocked locked(pstMmv);
        down.bRenderStart = 0;
    } else {
        MMV_LOG_INFO("bRenderStart not start, not need to stop !");
    }
    ret = ZEV_V_Render_RemoveStream(render);
    if (ret != ZEV_V_OK) {
        MMV_LOG_ERR("err>ZEV_V_Render_RemoveStream(render,decoder):ret(%d)", ret);
        return 0;
    }
    {
        MmvDownStreamLocked locked(pstMmv);
        down.hRmtRender = nullptr;
    }
    ret = ZEV_V_Render_Delete(render);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Render_Delete:ret(%d)", ret);
        MmvDownStreamLocked locked(pstMmv);
        down.hRmtRender = render;
        return 0;
    }
    MmvDownStreamLocked locked(pstMmv);
    down.hWindow = nullptr;
    return 1;
}

void MmvCloseDownStreams(tagMMVINSTANCE *pstMmv)
{
    MmvRenderOpsLocked ops;
    for (uint32_t i = 0; i < MMV_SVC_DOWN_STREAM_NUM; i++) {
        tagMMVDOWNSTREAM &down = pstMmv->astSvcDownStream[i];
        if (down.bDecStart != 1) {
            continue;
        }
        MMV_LOG_INFO("stop svc decoder, ssrc: %u", down.uiSsrc);
        // The receive thread stops handing the stream's packets over before the engine stops
        // the decoder: a packet the engine got after its stop would be refused as an engine
        // failure on a clean close.
        {
            MmvDownStreamLocked locked(pstMmv);
            down.bDecStart = 0;
        }
        int32_t ret = ZEV_V_Decoder_Stop(down.hDecChannel);
        if (ret == ZEV_V_OK) {
            MMV_LOG_INFO("ZEV_V_Decoder_Stop ok");
            if (SvcFrameHookSet()) {
                (void)DeRegisterSVCFrameCallbak(pstMmv, i);
            }
        } else {
            MMV_ZEV_ERR("err>ZEV_V_Decoder_Stop:ret(%d)", ret);
        }
        if (MMVDisableSvcRemoteRender(pstMmv, i) == 0) {
            MMV_LOG_ERR("err>MMVDisableSvcRemoteRender(index:%u)", i);
        }
        (void)SVCReleaseDownStreamCoder(pstMmv, down.uiSsrc);
    }
    // The stream closes: the SRTP receive contexts it kept for its SSRCs go.
    srtpReleaseParkedRecv(pstMmv);
}

void MmvReleaseAllDownStreams(tagMMVINSTANCE *pstMmv)
{
    MmvRenderOpsLocked ops;
    for (uint32_t i = 0; i < MMV_SVC_DOWN_STREAM_NUM; i++) {
        const uint32_t ssrc = pstMmv->astSvcDownStream[i].uiSsrc;
        if (ssrc != 0) {
            (void)SVCReleaseDownStreamCoder(pstMmv, ssrc);
        }
    }
    srtpReleaseParkedRecv(pstMmv);
}
