// The engine's messages turned into video service events, and the state of the current camera
// that the camera-change message is compared with.
//
// Messages arrive on engine threads while host threads and the video media thread open and
// close channels. An instance named by a message is looked up in the instance list; what its
// event needs is copied under the list lock and the event is raised after the lock is
// released, so a channel closed meanwhile is never touched.

#include <cstring>
#include <mutex>

#include "mmv_instance.h"
#include "mmv_service.h"

namespace {

// The camera in use and the instance that opened it (written by the capture steps).
struct CurrCapture {
    std::mutex mu;
    void *hMmv = nullptr;
    char acId[sizeof(((ZEV_V_CAMERA_INFO *)nullptr)->szCameraID)] = "";
};

CurrCapture &Curr()
{
    static CurrCapture curr;
    return curr;
}

// Key-frame arrivals of every stream (message 404).
std::atomic<uint32_t> g_uiRecvIdrReqCount{0};

// A message the service takes and leaves alone.
constexpr uint32_t kMsgIgnored = 403;

constexpr uint32_t kIdrLogEvery = 100;
constexpr uint32_t kIdrRecvLogEvery = 50;

// What an event of an instance needs, copied under the list lock.
struct InstanceEvent {
    bool bListed = false;
    MMV_PFN_CALLBACK pfnCallBack = nullptr;
    void *pUserData = nullptr;
    MMV_PFN_CALLBACK pfnSessionCallBack = nullptr;
    void *pSessionUserData = nullptr;
    uint32_t enCaptureType = 0;
};

InstanceEvent Copy(const tagMMVINSTANCE *pstMmv)
{
    InstanceEvent ev;
    if (pstMmv != nullptr) {
        ev.bListed = true;
        ev.pfnCallBack = pstMmv->pfnCallBack;
        ev.pUserData = pstMmv->pUserData;
        ev.pfnSessionCallBack = pstMmv->pfnSessionCallBack;
        ev.pSessionUserData = pstMmv->pSessionUserData;
        ev.enCaptureType = MmvCaptureType(pstMmv);
    }
    return ev;
}

// Copies what an event of the instance needs; an instance that is not listed is logged with
// the message's text.
bool CopyListed(void *hMmv, const char *pcNotListed, InstanceEvent *pstEv)
{
    {
        MmvListed listed(hMmv);
        *pstEv = Copy(listed.Get());
    }
    if (!pstEv->bListed) {
        MMV_LOG_ERR("%s", pcNotListed);
    }
    return pstEv->bListed;
}

uint32_t Word(const void *pData)
{
    uint32_t v;
    memcpy(&v, pData, sizeof(v));
    return v;
}

void OnCameraChanged(const void *pData)
{
    ZEV_V_CAMERA_INFO info;
    memcpy(&info, pData, sizeof(info));
    info.szCameraName[sizeof(info.szCameraName) - 1] = '\0';
    info.szCameraID[sizeof(info.szCameraID) - 1] = '\0';
    MMV_LOG_INFO("ZEV_V_MSG_CAMERA_CHANGED");
    MMV_LOG_INFO("Capture Name:%s, ID:%s", info.szCameraName, info.szCameraID);
    uint32_t lost = 0;
    void *hCurr = nullptr;
    {
        CurrCapture &curr = Curr();
        std::lock_guard<std::mutex> lock(curr.mu);
        hCurr = curr.hMmv;
        // With no camera open nothing can be lost.
        if (curr.acId[0] != '\0' && strcmp(info.szCameraID, curr.acId) == 0) {
            lost = 1;
        }
    }
    if (lost != 0) {
        MMV_LOG_INFO("CurrCapture lost!");
    }
    MMV_LOG_INFO("Current hMMV:%u, bIsCurrCaptureLost:%u",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(hCurr)), lost);
    MMV_PFN_CALLBACK pfnCallback = nullptr;
    void *pUserData = nullptr;
    MmvGetGlobalCallback(&pfnCallback, &pUserData);
    MmvRaise(pfnCallback, hCurr, MMV_DEVICE_CHANGE, pUserData, &lost, sizeof(lost));
}

void OnTraceError()
{
    MMV_PFN_CALLBACK pfnCallback = nullptr;
    void *pUserData = nullptr;
    MmvGetGlobalCallback(&pfnCallback, &pUserData);
    MmvRaise(pfnCallback, nullptr, MMV_VIDEO_MEDIA_TRACE_ERROR, pUserData, nullptr, 0);
}

void OnDecodeSizeChanged(void *hMmv, uint32_t uiWord)
{
    uint32_t size[2] = {uiWord & 0xFFFFu, uiWord >> 16};
    MMV_LOG_INFO("ZEV_V_MSG_DECODE_SIZE_CHANGED(%d x %d)", size[0], size[1]);
    InstanceEvent ev;
    bool firstDecode = false;
    {
        MmvListed listed(hMmv);
        ev = Copy(listed.Get());
        // Event 19 comes once per stream open: the flag is taken with the copy.
        if (ev.pfnCallBack != nullptr && listed.Get()->bDecodeSuccess == 0) {
            listed.Get()->bDecodeSuccess = 1;
            firstDecode = true;
        }
    }
    if (!ev.bListed) {
        MMV_LOG_ERR("pstMmv NULL !");
        return;
    }
    if (ev.pfnCallBack == nullptr) {
        return;
    }
    MMV_LOG_INFO("capture type:%u, FRAMESIZE_CHANGE_MSG(%d x %d)", ev.enCaptureType, size[0],
                 size[1]);
    MmvRaise(ev.pfnCallBack, hMmv, MMV_FRAMESIZE_CHANGE, ev.pUserData, size, sizeof(size));
    if (firstDecode) {
        MMV_LOG_INFO("MMV_DECODE_SUCCESS");
        MmvRaise(ev.pfnCallBack, hMmv, MMV_DECODE_SUCCESS, ev.pUserData, size, sizeof(size));
    }
}

void OnIdrRequest(void *hMmv)
{
    uint32_t count = 0;
    bool found = false;
    {
        MmvListed listed(hMmv);
        if (listed.Get() != nullptr) {
            count = ++listed.Get()->uiIdrRequestCount;
            found = true;
        }
    }
    if (!found) {
        MMV_LOG_ERR("pstMmv NULL !");
        return;
    }
    if (count % kIdrLogEvery == 1) {
        MMV_LOG_INFO("NotifyFromZev ZEV_V_MSG_IDR_REQUEST:%d", count);
    }
}

void OnIdrReceived(void *hMmv)
{
    InstanceEvent ev;
    if (!CopyListed(hMmv, "err>mmv is null", &ev)) {
        return;
    }
    uint32_t before = g_uiRecvIdrReqCount.fetch_add(1);
    if (before % kIdrRecvLogEvery == 0) {
        MMV_LOG_INFO("RECV_I_FRAME_REQ_COUNT:%u", before + 1);
    }
}

void OnTmmbrInfo(void *hMmv, uint32_t uiWord)
{
    InstanceEvent ev;
    if (!CopyListed(hMmv, "pstMmv is null!", &ev)) {
        return;
    }
    uint32_t info[3] = {ev.enCaptureType, 0, uiWord};
    MmvRaise(ev.pfnCallBack, hMmv, MMV_TMMBR_INFO, ev.pUserData, info, sizeof(info));
}

// A send flow-control request reaches the host only in tunnel mode and only when its rate
// differs from the last one passed on.
void OnFlowCtrlRequest(void *hMmv, uint32_t uiRate)
{
    InstanceEvent ev;
    bool changed = false;
    {
        MmvListed listed(hMmv);
        tagMMVINSTANCE *pstMmv = listed.Get();
        ev = Copy(pstMmv);
        if (pstMmv != nullptr && (pstMmv->uiArsSwitch1 == 1 || pstMmv->uiArsSwitch2 == 1) &&
            uiRate != pstMmv->uiLastFlowCtrlRate) {
            pstMmv->uiLastFlowCtrlRate = uiRate;
            changed = true;
        }
    }
    if (!ev.bListed) {
        MMV_LOG_ERR("err>mmv is null");
        return;
    }
    if (!changed) {
        return;
    }
    MMV_LOG_INFO("mmvProcessSendFlowCtrlReq, uiRate: %d", uiRate);
    MmvRaise(ev.pfnCallBack, hMmv, MMV_SEND_FLOWCTRL_REQ, ev.pUserData, &uiRate, sizeof(uiRate));
    MMV_LOG_INFO("mmvProcessSendFlowCtrlReq leave");
}

void OnBitrateReport(void *hMmv, uint32_t uiBandwidth)
{
    InstanceEvent ev;
    if (!CopyListed(hMmv, "pstMmv is null!", &ev)) {
        return;
    }
    MMV_LOG_INFO("bandwidth:%u", uiBandwidth);
    uint32_t info[3] = {0, 0, uiBandwidth};
    MmvRaise(ev.pfnSessionCallBack, hMmv, MMV_LOCAL_TMMBR_INFO, ev.pSessionUserData, info,
             sizeof(info));
}

// Messages whose data the handling reads.
bool ReadsData(uint32_t uiMsgId)
{
    switch (uiMsgId) {
    case ZEV_V_MSG_CAMERA_CHANGED:
    case ZEV_V_MSG_DECODE_SIZE_CHANGED:
    case ZEV_V_MSG_TMMBR_INFO:
    case ZEV_V_MSG_FLOWCTRL_REQ:
    case ZEV_V_MSG_RECORD_ERROR:
    case ZEV_V_MSG_RECORD_ERROR2:
    case ZEV_V_MSG_BITRATE_REPORT:
        return true;
    default:
        return false;
    }
}

}  // namespace

void MmvCurrCaptureSet(void *hMmv, const char *pcCameraId)
{
    CurrCapture &curr = Curr();
    std::lock_guard<std::mutex> lock(curr.mu);
    curr.hMmv = hMmv;
    if (pcCameraId == nullptr || nuv_strcpy_s(curr.acId, sizeof(curr.acId), pcCameraId) != 0) {
        curr.acId[0] = '\0';
    }
}

void MmvCurrCaptureClear(const void *hMmv)
{
    CurrCapture &curr = Curr();
    std::lock_guard<std::mutex> lock(curr.mu);
    if (curr.hMmv == hMmv) {
        curr.hMmv = nullptr;
        curr.acId[0] = '\0';
    }
}

extern "C" ZEV_SVC_VIDEO_API void NotifyFromZev(uint64_t ullUser, uint32_t uiMsgId, void *pData)
{
    void *hMmv = reinterpret_cast<void *>(static_cast<uintptr_t>(ullUser));
    if (pData == nullptr && ReadsData(uiMsgId)) {
        MMV_LOG_ERR("message(%u) without data, ignored", uiMsgId);
        return;
    }
    switch (uiMsgId) {
    case ZEV_V_MSG_CAMERA_CHANGED:
        OnCameraChanged(pData);
        break;
    case ZEV_V_MSG_MEDIATRACE_ERRROR:
        OnTraceError();
        break;
    case ZEV_V_MSG_DECODE_SIZE_CHANGED:
        OnDecodeSizeChanged(hMmv, Word(pData));
        break;
    case ZEV_V_MSG_IDR_REQUEST:
        OnIdrRequest(hMmv);
        break;
    case kMsgIgnored:
        break;
    case ZEV_V_MSG_IDR_RECIEVE:
        OnIdrReceived(hMmv);
        break;
    case ZEV_V_MSG_TMMBR_INFO:
        OnTmmbrInfo(hMmv, Word(pData));
        break;
    case ZEV_V_MSG_FLOWCTRL_REQ:
        OnFlowCtrlRequest(hMmv, Word(pData));
        break;
    case ZEV_V_MSG_RECORD_ERROR:
    case ZEV_V_MSG_RECORD_ERROR2:
        MMV_LOG_ERR("Record error:%d", Word(pData));
        break;
    case ZEV_V_MSG_BITRATE_REPORT:
        OnBitrateReport(hMmv, Word(pData));
        break;
    default:
        MMV_LOG_INFO("unknown:%d", uiMsgId);
        break;
    }
}
