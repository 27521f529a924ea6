#ifndef MEDIA_CALLBACK_H_
#define MEDIA_CALLBACK_H_

/* The road of an engine event to the host after the event entries (MediaEventEntry.cpp):
 *
 *   Media_NotifyCallback       routes each event: a few are processed at once, the rest go
 *                              raw (types 100, 101, 102) to the host's callback;
 *   CMediaCallBack             the dispatchers that turn an event the host hands back (or one
 *                              processed at once) into a notification, and their builders.
 *
 * The host's two callback slots are published as (callback, user value) pairs: an event
 * thread reads a whole pair without a lock. The host callback may be entered from several
 * threads at once; the raw event data lives only during that call. */

#include <stdint.h>
#include <string.h>

#include "media_service_types.h"
#include "nuv_media_api.h"

struct tagMediaserviceNtfStruct;
class CMediaAudioDeviceCapsList;
class CMediaVideoDeviceCapsList;
class CMediaSessionRef;

/* Flag 0 sets the normal host callback and its user value, any other flag the extended one
 * (which receives only the end of a played file). A null callback switches the slot off. */
void Media_setNotifyCallback(MEDIA_PFN_NOTIFY_CALLBACK pfnCallback, uint32_t ulFlag, void *pUser);
/* The service notify callback: routes one event (see above). */
void Media_NotifyCallback(tagMediaserviceNtfStruct *pstNtf);
/* Calls the normal host callback with the record; 1 when one was set, else 0 (dropped). */
uint32_t MediaNotifyHost(_CallBackParams &rParams);
/* The normal host callback as it is set now; null for none. */
MEDIA_PFN_NOTIFY_CALLBACK MediaHostCallback();

/* The play-file list: for each file the host started, whether its end goes to the extended
 * callback. Guarded by a lock of its own; handles may repeat. */
void MediaPlayFileListAdd(int32_t iHandle, uint32_t bOpenMedia);
/* Whether an entry has the handle. */
bool MediaPlayFileListHas(int32_t iHandle);
/* Removes the first entry with the handle; false when there is none. */
bool MediaPlayFileListRemove(int32_t iHandle);
void MediaPlayFileListClear();

/* A reference to the session of an event (MediaCallBackNotify.cpp): a session deleted
 * meanwhile stays valid while it is held. Empty, with pszMissing logged, when there is none. */
CMediaSessionRef MediaNtfFindSession(uint32_t ulSsd, const char *pszMissing);

/* Media kind handed to the builders shared by audio and video. */
enum MediaNtfMedium : uint32_t { kMediaNtfAudio = 1, kMediaNtfVideo = 2 };

/* The event dispatchers and their builders. No data members: one object for the process,
 * created on first use by whichever thread needs it first, never deleted. */
class CMediaCallBack {
public:
    static CMediaCallBack *GetCallBack();

    /* 1 without a service object or a host callback, else 0. The video user value is not
     * read. */
    int MEDIA_AudioCallBackProc(void *hHandle, uint32_t ulEventId, void *pvParam) const;
    int MEDIA_VideoCallBackProc(void *hHandle, uint32_t ulEventId, void *pvUser,
                                void *pvParam) const;

    /* Quality, statistics, codec and error notifications (MediaCallBackNotify.cpp). Each
     * leaves the type 0 when its checks fail; the type is written last. */
    void ProcessNetQuality(uint32_t ulSsd, uint32_t ulEventId, const void *pvParam,
                           uint32_t enMedium, _CallBackParams &rParams) const;
    void ProcessNetInfo(uint32_t ulSsd, const void *pvParam, uint32_t enMedium,
                        _CallBackParams &rParams) const;
    void ProcessAudioVQM(uint32_t ulSsd, const void *pvParam, _CallBackParams &rParams) const;
    void ProcessAudioQOS(uint32_t ulSsd, const void *pvParam, _CallBackParams &rParams) const;
    void ProcessAudioLocalQOS(uint32_t ulSsd, const void *pvParam, _CallBackParams &rParams) const;
    void ProcessCodecInfo(uint32_t ulSsd, uint32_t ulEventId, const void *pvParam,
                          uint32_t enMedium, _CallBackParams &rParams) const;
    void ProcessErrorInfo(uint32_t ulSsd, uint32_t ulEventId, const void *pvParam,
                          uint32_t enMedium, _CallBackParams &rParams) const;
    void ProcessAudioDotdataReport(uint32_t ulSsd, const void *pvParam,
                                   _CallBackParams &rParams) const;
    void ProcessVideoDotdataReport(uint32_t ulSsd, const void *pvParam,
                                   _CallBackParams &rParams) const;
    void ProcessAudioZevErr(uint32_t ulSsd, const void *pvParam, _CallBackParams &rParams) const;
    void ProcessVideoZevErr(uint32_t ulSsd, const void *pvParam, _CallBackParams &rParams) const;

    /* Device lists (MediaCallBackDevice.cpp). The blocks come from the OS adapter's allocator
     * and are released by ReleaseAudioDeviceLists / ReleaseVideoDeviceList after the host
     * call. The Info builders return 0, or 4 when a block cannot be allocated (nothing left
     * allocated). */
    void ProcessAudioDeviceChange(uint32_t ulSsd, const void *pvParam,
                                  _CallBackParams &rParams) const;
    int ProcessAudioDeviceInfo(const CMediaAudioDeviceCapsList &rList,
                               tagMEDIA_NTF_AUDIO_DEVICES &rInfo) const;
    void ProcessVideoDeviceChange(uint32_t ulSsd, const void *pvParam,
                                  _CallBackParams &rParams) const;
    int ProcessVideoDeviceInfo(const CMediaVideoDeviceCapsList &rList,
                               tagMEDIA_NTF_VIDEO_DEVICES &rInfo) const;
    static void ReleaseAudioDeviceLists(_CallBackParams &rParams);
    static void ReleaseVideoDeviceList(_CallBackParams &rParams);

    /* Decode success, the video event processed at once. */
    void ProcessDecodeSuccess(uint32_t ulSsd, const void *pvParam, _CallBackParams &rParams) const;

    /* Audio alone (MediaCallBackAudio.cpp). The builders whose data the audio service always
     * gives log and leave the type 0 without it. */
    void ProcessAudioEndFileNtf(void *hHandle, const void *pvParam, _CallBackParams &rParams) const;
    void ProcessInVolumeChange(const void *pvParam, _CallBackParams &rParams) const;
    void ProcessOutVolumeChange(const void *pvParam, _CallBackParams &rParams) const;
    void ProcessMicrophoneOrSpeakerLevel(uint32_t ulSsd, uint32_t ulEventId, const void *pvParam,
                                         _CallBackParams &rParams) const;
    void ProcessDeviceStatusChange(const void *pvParam, _CallBackParams &rParams) const;
    void ProcessAudioCurEarPieceMode(const void *pvParam, _CallBackParams &rParams) const;
    void ProcessAudioConfStatus(const void *pvParam, _CallBackParams &rParams) const;
    void ProcessSpkMuteChange(const void *pvParam, _CallBackParams &rParams) const;
    void ProcessMicMuteChange(const void *pvParam, _CallBackParams &rParams) const;
    void ProcessVmTcVersion(const void *pvParam, _CallBackParams &rParams) const;
    /* Also keep the link state that the QoS notification reads: the reason code, 0. */
    void ProcessTcDisconnect(const void *pvParam, _CallBackParams &rParams) const;
    void ProcessTcConnect(const void *pvParam, _CallBackParams &rParams) const;
    void ProcessMutiCastFirstPacket(const void *pvParam, _CallBackParams &rParams) const;
    void ProcessMutiCastTimeout(const void *pvParam, _CallBackParams &rParams) const;
    /* Type 90 with a block from the OS adapter's allocator, released by
     * ReleaseZevAudioThreadInfo after the host call. */
    void ProcessZevAudioThreadInfo(const void *pvParam, _CallBackParams &rParams) const;
    static void ReleaseZevAudioThreadInfo(_CallBackParams &rParams);
    /* The audio events whose notification only copies words of their data (1, 6, 18, 21 to
     * 23, 26, 27, 29 to 35, 38, 41); false for any other event. Without data, 29 and 32 log and
     * send nothing, the others go out with their data words 0. */
    bool ProcessAudioFieldEvent(uint32_t ulSsd, uint32_t ulEventId, const void *pvParam,
                                _CallBackParams &rParams) const;

    /* Video alone (MediaCallBackVideo.cpp). */
    void ProcessVideoOperation(uint32_t ulSsd, uint32_t ulEventId, _CallBackParams &rParams) const;
    void ProcessVideoState(uint32_t ulSsd, uint32_t ulEventId) const; /* does nothing */
    void ProcessVideoFramesizeChange(uint32_t ulSsd, const void *pvParam,
                                     _CallBackParams &rParams) const;
    /* Kind: 1 request, 0 reset, 2 need. */
    void ProcessIdrRequest(uint32_t ulSsd, uint32_t ulKind, _CallBackParams &rParams) const;
    /* View: 2 camera, 4 preview. */
    void ProcessRefreshView(uint32_t ulSsd, uint32_t ulView, const void *pvParam,
                            _CallBackParams &rParams) const;
    void ProcessCaptureFirstFrame(uint32_t ulSsd, _CallBackParams &rParams) const;
    /* Types 40 and 41. */
    void ProcessRecvFlowCtrl(uint32_t ulSsd, uint32_t ulType, const void *pvParam,
                             _CallBackParams &rParams) const;
    void ProcessSendFlowCtrl(uint32_t ulSsd, const void *pvParam, _CallBackParams &rParams) const;
    void ProcessNoResIdrCount(uint32_t ulSsd, const void *pvParam, _CallBackParams &rParams) const;
    void ProcessReinvite(uint32_t ulSsd, _CallBackParams &rParams) const;
    void ProcessVideoTmmbrInfo(uint32_t ulSsd, const void *pvParam, _CallBackParams &rParams) const;
    void ProcessVideoLocalTmmbrInfo(uint32_t ulSsd, const void *pvParam,
                                    _CallBackParams &rParams) const;
    void ProcessSvcRecvTmmbr(uint32_t ulSsd, const void *pvParam, _CallBackParams &rParams) const;
    void ProcessSvcLoopDecInfo(uint32_t ulSsd, const void *pvParam, _CallBackParams &rParams) const;
    void ProcessSvcLoopStop(uint32_t ulSsd, _CallBackParams &rParams) const;

    /* Statistics saved into the session (MediaCallBackSaves.cpp). ProcessSaveNetParam turns
     * the net information already in the record into type 42 when the decoding bandwidth
     * changed. */
    void ProcessSaveAudioParams(uint32_t ulSsd, const void *pvParam) const;
    void ProcessSaveNetParam(uint32_t ulSsd, const void *pvParam, _CallBackParams &rParams) const;
    void ProcessSaveMosParam(uint32_t ulSsd, const void *pvParam) const;
    void ProcessSaveQosParam(uint32_t ulSsd, const void *pvParam) const;
    void ProcessSaveCodecParam(uint32_t ulSsd, const void *pvParam) const;
    void ProcessSaveVideoRTParam(uint32_t ulSsd, const void *pvParam) const;
    void ProcessSaveSvcVideoRTParam(uint32_t ulSsd, const void *pvParam) const;
    void ProcessSaveSecondVideoRTParam(uint32_t ulSsd, const void *pvParam) const;

private:
    CMediaCallBack() = default;
};

/* The u32 at a byte offset of an event's data, which need not be aligned. */
inline uint32_t MediaNtfReadU32(const void *pvData, size_t offset)
{
    uint32_t ulWord;
    memcpy(&ulWord, static_cast<const uint8_t *>(pvData) + offset, sizeof(ulWord));
    return ulWord;
}

/* Writes a u32 at a byte offset of a notification. */
inline void MediaNtfPutU32(_CallBackParams &rParams, size_t offset, uint32_t ulWord)
{
    memcpy(reinterpret_cast<uint8_t *>(&rParams) + offset, &ulWord, sizeof(ulWord));
}

/* A flat record laid over a notification from its byte 0, read and written by copy. */
template <class T>
T MediaNtfRead(const _CallBackParams &rParams)
{
    static_assert(sizeof(T) <= sizeof(_CallBackParams), "overlay larger than the record");
    T stValue;
    memcpy(&stValue, &rParams, sizeof(T));
    return stValue;
}

template <class T>
void MediaNtfWrite(_CallBackParams &rParams, const T &rValue)
{
    static_assert(sizeof(T) <= sizeof(_CallBackParams), "overlay larger than the record");
    memcpy(&rParams, &rValue, sizeof(T));
}

#endif
