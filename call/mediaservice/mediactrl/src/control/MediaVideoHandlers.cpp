// The posted handlers of video control, run one at a time on the video message thread: each
// unpacks its block and calls one video service function, or does nothing. A failure is logged
// here and goes no further: the posting caller has long returned.
#include <string.h>

#include <vector>

#include "MediaCloseWait.h"
#include "MediaPost.h"
#include "MediaServiceLog.h"
#include "MediaVideo.h"
#include "Media_callfunc_video.h"
#include "nuv_os_adapter.h"

namespace {

/* Calls a service function through its bound pointer: unbound, the not-found line; a non-zero
 * result, "<function> return failed.[<result>].". */
template <class Fn, class... Args>
void CallService(Fn *pfn, const char *pszName, Args... args)
{
    uint32_t ulResult = MediaServiceCall(pfn, pszName, 0, args...);
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s return failed.[%u].", pszName, ulResult);
    }
}

/* The bound pointer of the function and its name. */
#define MMV_FN(name) pfn##name, #name

/* Marks a posted close done: the shared word is toggled (only this thread writes it) and the
 * waiting close is let go. */
void CloseDone(uint32_t ulTicket, CMediaCloseWait &rWaits)
{
    g_uiVideoCloseFlag.store(g_uiVideoCloseFlag.load() == 1 ? 0 : 1);
    rWaits.Done(ulTicket);
}

}  // namespace

void CVideo::vidOpenStream(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("vidOpenStream");
    tagMMVOPENPARAMS stParams = RecordOf<tagMMVOPENPARAMS>(pvBlock);
    CallService(MMV_FN(MMVOpenStream), HandleOf(pvBlock), &stParams);
}

void CVideo::vidCloseStream(uint32_t ulSrtpOff, uint32_t ulTicket, void *pvBlock)
{
    MEDIASERVICE_TRACE("vidCloseStream");
    uint32_t ulResult = MediaServiceCall(MMV_FN(MMVCloseStream), 0, HandleOf(pvBlock));
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "MMVCloseWithSwitch Error, mmvRet: %u", ulResult);
    }
    if ((ulSrtpOff & kCloseSrtpSendOff) != 0) {
        vidDisableSRTPSend(0, 0, pvBlock);
    }
    if ((ulSrtpOff & kCloseSrtpRecvOff) != 0) {
        vidDisableSRTPRecv(0, 0, pvBlock);
    }
    CloseDone(ulTicket, CloseWaits());
}

void CVideo::vidCloseChn(uint32_t, uint32_t ulTicket, void *)
{
    MEDIASERVICE_TRACE("vidCloseChn");
    CloseDone(ulTicket, CloseWaits());
}

void CVideo::vidCloseHandle(uint32_t, uint32_t ulTicket, void *pvBlock)
{
    MEDIASERVICE_TRACE("vidCloseHandle");
    if (MediaServiceCall(MMV_FN(MMVCloseChannel), 0, HandleOf(pvBlock)) != 0) {
        MEDIASERVICE_LOG(E_LOG_WARNING, "warn>MMVCloseChannel fail!");
    }
    CloseWaits().Done(ulTicket);
}

void CVideo::vidStartChan(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("vidStartChan");
}

void CVideo::vidStopChan(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("vidStopChan");
}

void CVideo::vidModifyDevice(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("vidModifyDevice");
    tagMMVDEVICE stDevice = RecordOf<tagMMVDEVICE>(pvBlock);
    CallService(MMV_FN(MMVModifyDevice), HandleOf(pvBlock), &stDevice);
}

void CVideo::vidModifyRender(uint32_t ulRender, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("vidModifyRender");
    tagMMVRENDER stRender = RecordOf<tagMMVRENDER>(pvBlock);
    CallService(MMV_FN(MMVModifyRender), HandleOf(pvBlock), &stRender, ulRender);
}

void CVideo::vidModifyCodec(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("vidModifyCodec");
}

void CVideo::vidStartRec(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("vidStartRec");
    tagMMVRECORDPARAMS stRecord = RecordOf<tagMMVRECORDPARAMS>(pvBlock);
    CallService(MMV_FN(MMVRecord), HandleOf(pvBlock), &stRecord);
}

void CVideo::vidStopRec(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("vidStopRec");
    CallService(MMV_FN(MMVRecord), HandleOf(pvBlock), static_cast<tagMMVRECORDPARAMS *>(nullptr));
}

void CVideo::vidPauseRec(uint32_t ulPause, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("vidPauseRec");
    CallService(MMV_FN(MMVRecordPause), HandleOf(pvBlock), ulPause);
}

void CVideo::vidEnableSRTPSend(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("vidEnableSRTPSend");
    tagMMVSRTPPARAMS stSrtp = RecordOf<tagMMVSRTPPARAMS>(pvBlock);
    CallService(MMV_FN(MMVEnableSrtpInfo), HandleOf(pvBlock), &stSrtp, 1u);
}

void CVideo::vidEnableSRTPRecv(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("vidEnableSRTPRecv");
    tagMMVSRTPPARAMS stSrtp = RecordOf<tagMMVSRTPPARAMS>(pvBlock);
    CallService(MMV_FN(MMVEnableSrtpInfo), HandleOf(pvBlock), &stSrtp, 0u);
}

void CVideo::vidDisableSRTPSend(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("vidDisableSRTPSend");
    CallService(MMV_FN(MMVDisableSrtpSend), HandleOf(pvBlock));
}

void CVideo::vidDisableSRTPRecv(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("vidDisableSRTPRecv");
    CallService(MMV_FN(MMVDisableSrtpRecv), HandleOf(pvBlock));
}

void CVideo::vidSetModifyArsMaxBR(uint32_t ulBitRate, uint32_t, void *pvBlock)
{
    CallService(MMV_FN(MMVSetModifyARSMaxBR), HandleOf(pvBlock), ulBitRate);
}

void CVideo::vidSetFaceBeauty(uint32_t ulLevel, uint32_t, void *pvBlock)
{
    CallService(MMV_FN(MMVSetFaceBeauty), HandleOf(pvBlock), ulLevel);
}

void CVideo::vidUpdateLocalAddr(uint32_t ulLength, uint32_t, void *pvBlock)
{
    // At most 39 characters: the operation refuses a longer text.
    char acAddr[40] = {};
    (void)nuv_strncpy_s(acAddr, sizeof(acAddr), reinterpret_cast<const char *>(RecordAt(pvBlock)),
                        ulLength);
    CallService(MMV_FN(MMVUpdateLocalAddr), HandleOf(pvBlock), static_cast<const char *>(acAddr));
}

void CVideo::vidEnableNetAte(uint32_t ulSwitch, uint32_t, void *)
{
    MEDIASERVICE_TRACE("vidEnableNetAte");
    CallService(MMV_FN(MMVEnableNetAte), static_cast<int>(ulSwitch));
}

void CVideo::vidUpdateLogParams(uint32_t ulLevel, uint32_t ulSize, void *)
{
    MEDIASERVICE_TRACE("vidUpdateLogParams");
    CallService(MMV_FN(MMVUpdateLogParams), ulLevel, ulSize);
}

void CVideo::vidUpdateZevLogParams(uint32_t ulLevel, uint32_t ulSize, void *)
{
    MEDIASERVICE_TRACE("vidUpdateZevLogParams");
    CallService(MMV_FN(MMVUpdateZevLogParams), ulLevel, ulSize);
}

void CVideo::vidSetAllSvcRender(uint32_t ulCount, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("vidSetAllSvcRender");
    if (ulCount > kMaxSvcRenders) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "render count %u above %u", ulCount, kMaxSvcRenders);
        return;
    }
    std::vector<tagMMVSVCRENDER> astRenders = RecordsOf<tagMMVSVCRENDER>(pvBlock, ulCount);
    CallService(MMV_FN(MMVSetAllSvcRemoteRenders), HandleOf(pvBlock), astRenders.data(), ulCount);
}

void CVideo::vidUpdateSvcUpStream(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("vidUpdateSvcUpStream");
    tagMMVSVCRESOLUTIONTABLE stTable = RecordOf<tagMMVSVCRESOLUTIONTABLE>(pvBlock);
    CallService(MMV_FN(MMVUpdateSvcUpStream), HandleOf(pvBlock), &stTable);
}

// The landed MMVUpdateSvcBitRate takes the handle and the table only: parameter 2 stays here.
void CVideo::vidUpdateSvcBitRate(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("vidUpdateSvcBitRate");
    tagMMVSVCTMMBRTABLE stTable = RecordOf<tagMMVSVCTMMBRTABLE>(pvBlock);
    CallService(MMV_FN(MMVUpdateSvcBitRate), HandleOf(pvBlock), &stTable);
}

void CVideo::vidSendSvcDownTmmbr(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("vidSendSvcDownTmmbr");
    tagMMVSVCTMMBRTABLE stTable = RecordOf<tagMMVSVCTMMBRTABLE>(pvBlock);
    CallService(MMV_FN(MMVSvcSendDownStreamTmmbr), HandleOf(pvBlock), &stTable);
}

void CVideo::vidSetTmmbr(uint32_t, uint32_t, void *) {}

void CVideo::vidAddSvcRender(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("vidAddSvcRender");
}

void CVideo::vidUpdateSvcRender(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("vidUpdateSvcRender");
}

void CVideo::vidSetCabacEncode(uint32_t, uint32_t, void *) {}

void CVideo::vidRecvTmmbr(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("vidRecvTmmbr");
}

void CVideo::vidSetRemoteIPAddr(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("vidSetRemoteIPAddr");
}

void CVideo::vidSetZentaAuxMTUValue(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("vidSetZentaAuxMTUValue");
}

void CVideo::vidSetVideoResizeMode(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("vidSetVideoResizeMode");
}

void CVideo::vidTakePicture(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("vidTakePicture");
}

void CVideo::vidOpenChan(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("vidOpenChan");
}

void CVideo::vidSendKeyFrame(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("vidSendKeyFrame");
}

void CVideo::vidControlModule(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("vidControlModule");
}

void CVideo::vidUpdateChanParams(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("vidUpdateChanParams");
}

void CVideo::vidRemoveSvcRender(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("vidRemoveSvcRender");
}
