// The posted handlers of audio control, run one at a time on the audio message thread: each
// unpacks its block and calls one audio service function. A failure is logged here and goes no
// further: the posting caller has long returned.
#include <string.h>

#include <vector>

#include "MediaAudio.h"
#include "MediaCloseWait.h"
#include "MediaPost.h"
#include "MediaServiceLog.h"
#include "Media_callfunc_audio.h"
#include "nuv_os_adapter.h"

namespace {

/* Calls a service function through its bound pointer: unbound, the not-found line; a non-zero
 * result, "<what> Error, mmaRet : <result>". */
template <class Fn, class... Args>
void CallService(Fn *pfn, const char *pszName, const char *pszWhat, Args... args)
{
    uint32_t ulResult = MediaServiceCall(pfn, pszName, 0, args...);
    if (ulResult != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "%s Error, mmaRet : %u", pszWhat, ulResult);
    }
}

/* The bound pointer of the function and its name. */
#define MMA_FN(name) pfn##name, #name

}  // namespace

void CAudio::audOpenChan(uint32_t ulSwitch, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audOpenChan");
    tagMMAOPENPARAMS stParams = RecordOf<tagMMAOPENPARAMS>(pvBlock);
    CallService(MMA_FN(MMAOpen), "MMAOpen", HandleOf(pvBlock), &stParams,
                static_cast<unsigned long>(ulSwitch));
}

void CAudio::audStartChan(uint32_t ulSwitch, uint32_t ulHasInfo, void *pvBlock)
{
    MEDIASERVICE_TRACE("audStartChan");
    tagMMASTREAMINFO stInfo = {};
    if (ulHasInfo != 0) {
        stInfo = RecordOf<tagMMASTREAMINFO>(pvBlock);
    }
    CallService(MMA_FN(MMAStart), "MMAStart", HandleOf(pvBlock),
                static_cast<unsigned long>(ulSwitch), ulHasInfo != 0 ? &stInfo : nullptr);
}

void CAudio::audStopChan(uint32_t ulSwitch, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audStopChan");
    CallService(MMA_FN(MMAStop), "MMAStop", HandleOf(pvBlock),
                static_cast<unsigned long>(ulSwitch));
}

void CAudio::audCloseChn(uint32_t ulSwitch, uint32_t ulTicket, void *pvBlock)
{
    MEDIASERVICE_TRACE("audCloseChn");
    CallService(MMA_FN(MMAClose), "MMAClose", HandleOf(pvBlock),
                static_cast<unsigned long>(ulSwitch));
    // Only this thread writes the flag.
    g_uiAudioCloseFlag.store(g_uiAudioCloseFlag.load() == 1 ? 0 : 1);
    CloseWaits().Done(ulTicket);
}

void CAudio::audCloseHandle(uint32_t, uint32_t ulTicket, void *pvBlock)
{
    MEDIASERVICE_TRACE("audCloseHandle");
    auto pfnCloseChannel = pfnMMACloseChannel;
    if (pfnCloseChannel == nullptr) {
        MEDIASERVICE_LOG_NOT_FOUND("MMACloseChannel");
    } else if (pfnCloseChannel(HandleOf(pvBlock)) != 0) {
        MEDIASERVICE_LOG(E_LOG_WARNING, "MMACloseChannel fail!");
    }
    CloseWaits().Done(ulTicket);
}

void CAudio::audStartDTMF(uint32_t ulDigit, uint32_t ulMode, void *pvBlock)
{
    MEDIASERVICE_TRACE("audStartDTMF");
    CallService(MMA_FN(MMATriggerDTMF), "MMATriggerDTMF", HandleOf(pvBlock), ulDigit, ulMode);
}

void CAudio::audModifyVolume(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audModifyVolume");
    tagMMAVOLUME stVolume = RecordOf<tagMMAVOLUME>(pvBlock);
    CallService(MMA_FN(MMAModifyVolume), "MMAModifyVolume", HandleOf(pvBlock), &stVolume);
}

void CAudio::audModifyDevice(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audModifyDevice");
    tagMMADEVICE stDevice = RecordOf<tagMMADEVICE>(pvBlock);
    CallService(MMA_FN(MMAModifyDevice), "MMAModifyDevice handle", HandleOf(pvBlock), &stDevice);
}

void CAudio::audModifyGlobalDevice(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audModifyGlobalDevice");
    tagMMADEVICE stDevice = RecordOf<tagMMADEVICE>(pvBlock);
    CallService(MMA_FN(MMAModifyDevice), "MMAModifyDevice global", static_cast<void *>(nullptr),
                &stDevice);
}

void CAudio::audSetMixing(uint32_t ulValue, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audSetMixing");
    CallService(MMA_FN(MMASetMixing), "MMASetMixing", HandleOf(pvBlock), ulValue);
}

void CAudio::audStartRec(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audStartRec");
    tagMMARECORDPARAMS stRecord = RecordOf<tagMMARECORDPARAMS>(pvBlock);
    CallService(MMA_FN(MMARecordStart), "MMARecordStart", HandleOf(pvBlock), &stRecord);
}

void CAudio::audStopRec(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audStopRec");
    CallService(MMA_FN(MMARecordStop), "MMARecordStop", HandleOf(pvBlock));
}

void CAudio::audPauseRec(uint32_t ulValue, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audPauseRec");
    CallService(MMA_FN(MMARecordPause), "MMARecordPause", HandleOf(pvBlock), ulValue);
}

void CAudio::audEnableSRTPSend(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audEnableSRTPSend");
    tagMMASRTPPARAMS stSrtp = RecordOf<tagMMASRTPPARAMS>(pvBlock);
    CallService(MMA_FN(MMAEnableSrtpInfo), "MMAEnableSrtpSend", HandleOf(pvBlock), &stSrtp, 1u);
}

void CAudio::audEnableSRTPRecv(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audEnableSRTPRecv");
    tagMMASRTPPARAMS stSrtp = RecordOf<tagMMASRTPPARAMS>(pvBlock);
    CallService(MMA_FN(MMAEnableSrtpInfo), "MMAEnableSrtpRecv", HandleOf(pvBlock), &stSrtp, 0u);
}

void CAudio::audDisableSRTPSend(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audDisableSRTPSend");
    CallService(MMA_FN(MMADisableSrtpSend), "MMADisableSrtpSend", HandleOf(pvBlock));
}

void CAudio::audDisableSRTPRecv(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audDisableSRTPRecv");
    CallService(MMA_FN(MMADisableSrtpRecv), "MMADisableSrtpRecv", HandleOf(pvBlock));
}

// The second security scheme's record is only logged by the service: it gets the address of
// the record inside the block.
void CAudio::audSendSECS(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audSendSECS");
    CallService(MMA_FN(MMAEnableSecsInfo), "MMAEnableSecsSend", HandleOf(pvBlock),
                static_cast<uint8_t>(0), const_cast<uint8_t *>(RecordAt(pvBlock)), 1u);
}

void CAudio::audRecvSECS(uint32_t ulPayloadType, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audRecvSECS");
    CallService(MMA_FN(MMAEnableSecsInfo), "MMAEnableSecsRecv", HandleOf(pvBlock),
                static_cast<uint8_t>(ulPayloadType), const_cast<uint8_t *>(RecordAt(pvBlock)), 0u);
}

void CAudio::audSetChnUpMix(uint32_t ulValue, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audSetChnUpMix");
    CallService(MMA_FN(MMASetChannelUpMix), "MMASetChannelUpMix", HandleOf(pvBlock), ulValue);
}

void CAudio::audSetChnDownMix(uint32_t ulValue, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audSetChnDownMix");
    CallService(MMA_FN(MMASetChannelDownMix), "MMASetChannelDownMix", HandleOf(pvBlock), ulValue);
}

void CAudio::audSetOutSoundChannel(uint32_t ulChannel, uint32_t, void *)
{
    MEDIASERVICE_TRACE("audSetOutSoundChannel");
    CallService(MMA_FN(MMASetOutSoundChannel), "MMASetOutSoundChannel", ulChannel);
}

void CAudio::audSetConfMute(uint32_t ulValue, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audSetConfMute");
    CallService(MMA_FN(MMASetConfMute), "MMASetConfMute", HandleOf(pvBlock), ulValue);
}

void CAudio::audMutePacket(uint32_t ulValue, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audMutePacket");
    CallService(MMA_FN(MMAMutePacket), "MMAMutePacket", HandleOf(pvBlock), ulValue);
}

void CAudio::audSetAllDecParams(uint32_t ulCount, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audSetAllDecParams");
    if (ulCount > kMaxDecParams) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "decoder count %u above %u", ulCount, kMaxDecParams);
        return;
    }
    std::vector<tagMMADECCAP> astEntries = RecordsOf<tagMMADECCAP>(pvBlock, ulCount);
    CallService(MMA_FN(MMASetAllDecParams), "MMASetAllDecParams", HandleOf(pvBlock), ulCount,
                astEntries.data());
}

// The landed MMASetLocalAudioLoop takes the handle only.
void CAudio::audSetLocalLoop(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audSetLocalLoop");
    CallService(MMA_FN(MMASetLocalAudioLoop), "MMASetAudioLoop", HandleOf(pvBlock));
}

void CAudio::audSetRemoteLoop(uint32_t ulValue, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audSetRemoteLoop");
    CallService(MMA_FN(MMASetRmtAudioLoop), "MMASetRmtAudioLoop", HandleOf(pvBlock), ulValue);
}

void CAudio::audSetFec(uint32_t ulValue, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audSetFec");
    CallService(MMA_FN(MMASetAudioFec), "MMASetAudioFec", HandleOf(pvBlock),
                static_cast<int32_t>(ulValue));
}

void CAudio::audSetVad(uint32_t ulValue, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audSetVad");
    tagMMACHANPARAMS stParams;
    memset(&stParams, 0, sizeof(stParams));
    stParams.ulFieldMask = MMA_CHAN_MASK_VAD;
    stParams.iVadFlag = ulValue != 0 ? 1 : 0;
    CallService(MMA_FN(MMAUpdateChanParams), "MMAUpdateChanParams", HandleOf(pvBlock), &stParams,
                static_cast<unsigned long>(MMA_SWITCH_SEND));
}

void CAudio::audSetRemoteIPAddr(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audSetRemoteIPAddr");
    tagMMATRANS stTrans = RecordOf<tagMMATRANS>(pvBlock);
    CallService(MMA_FN(MMASetRemoteAddr), "MMASetRemoteAddr", HandleOf(pvBlock), &stTrans);
}

// The landed MMAStartDevicetoPlayPCM takes no argument.
void CAudio::audStartPlayPCM(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("audStartPlayPCM");
    CallService(MMA_FN(MMAStartDevicetoPlayPCM), "MMAStartDevicetoPlayPCM");
}

void CAudio::audStopPlayPCM(uint32_t ulPlayHandle, uint32_t, void *)
{
    MEDIASERVICE_TRACE("audStopPlayPCM");
    uint32_t uiPlayHandle = ulPlayHandle;
    CallService(MMA_FN(MMAPlayFile), "MMAPlayFile", &uiPlayHandle,
                static_cast<tagMMAPLAYFILE *>(nullptr));
}

void CAudio::audSetInputRoute(uint32_t ulRoute, uint32_t, void *)
{
    MEDIASERVICE_TRACE("audSetInputRoute");
    CallService(MMA_FN(MMASetInputRoute), "MMASetInputRoute", ulRoute);
}

void CAudio::audSetOutputRoute(uint32_t ulRoute, uint32_t, void *)
{
    MEDIASERVICE_TRACE("audSetOutputRoute");
    CallService(MMA_FN(MMASetOutputRoute), "MMASetOutputRoute", ulRoute);
}

void CAudio::audUpdateLogParams(uint32_t ulLevel, uint32_t ulSize, void *)
{
    MEDIASERVICE_TRACE("audUpdateLogParams");
    CallService(MMA_FN(MMAUpdateLogParams), "MMAUpdateLogLevel", ulLevel, ulSize);
}

void CAudio::audUpdateZevLogParams(uint32_t ulLevel, uint32_t ulSize, void *)
{
    MEDIASERVICE_TRACE("audUpdateZevLogParams");
    CallService(MMA_FN(MMAUpdateZevLogParams), "MMAUpdateZevLogParams", ulLevel, ulSize);
}

void CAudio::audResetOutputDevice(uint32_t, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audResetOutputDevice");
    CallService(MMA_FN(MMAResetOutputDevice), "MMAResetOutputDevice", HandleOf(pvBlock));
}

void CAudio::audSetAudioDownANR(uint32_t ulSwitch, uint32_t, void *pvBlock)
{
    MEDIASERVICE_TRACE("audSetAudioDownANR");
    CallService(MMA_FN(MMASetDownAudioANR), "MMASetDownAudioANR", HandleOf(pvBlock), ulSwitch);
}

// The landed MMAShareBGM takes no argument.
void CAudio::audShareBGM(uint32_t, uint32_t, void *)
{
    MEDIASERVICE_TRACE("audShareBGM");
    CallService(MMA_FN(MMAShareBGM), "MMAShareBGM");
}

void CAudio::audUpdateLocalAddr(uint32_t ulLength, uint32_t, void *pvBlock)
{
    // At most 39 characters: a longer text leaves the address empty.
    char acAddr[40] = {};
    (void)nuv_strncpy_s(acAddr, sizeof(acAddr), static_cast<const char *>(pvBlock), ulLength);
    CallService(MMA_FN(MMAUpdateLocalAddr), "MMAUpdateLocalAddr",
                static_cast<const char *>(acAddr));
}
