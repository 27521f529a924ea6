#ifndef MEDIA_AUDIO_H_
#define MEDIA_AUDIO_H_

/* Audio control: the one object through which the service, the sessions and the media API
 * reach the audio service library (the pfnMMA pointers of Media_callfunc_audio.h). Channel
 * work runs on the audio message thread ("nuv_media" sub-id 1): a posting operation packs its
 * arguments behind one of this class's posted handlers and hands them to the post-to-thread
 * hook. A call through a pointer that is not bound is skipped with "function: [%s] not found"
 * and counts as success. */

#include <stdint.h>

#include <atomic>
#include <string>

#include "MediaMsg.h"
#include "media_service_types.h"
#include "mma_records.h"
#include "msg_types.h"

class CMediaAudioParams;
class CMediaAudioDevice;
class CMediaAudioVolume;
class CIpAddr;
class CMediaCloseWait;
class CMediaAudioDeviceCapsList;
class CMediaAudioCodecCapsList;
class CMediaAudioCodecCaps;
class CMediaPlayFileParams;
class CMutiCastInfo;
class CMediaEqConfig;
class CMeidaAecParams;

/* Toggled by the audio thread after every posted close (1 becomes 0, any other value 1). */
extern std::atomic<uint32_t> g_uiAudioCloseFlag;

class CAudio {
public:
    CAudio();
    virtual ~CAudio();

    CAudio(const CAudio &) = delete;
    CAudio &operator=(const CAudio &) = delete;

    void SetSystemVqe(uint32_t uiSystemVqe);
    void SetDeviceName(const std::string &strDeviceName);
    void SetLogPath(const std::string &strLogPath);
    /* Keeps level and size, then MMASetLog. */
    uint32_t OpenLog(uint32_t uiLevel, uint32_t uiSize);
    /* MMATraceSample. */
    uint32_t SetTrace(uint32_t uiEnable, uint32_t uiValue);
    /* Starts the audio service (MMAInit with the log path, device name and user id), keeps the
     * engine version it reports and registers the service's audio event entry with this object
     * as user value (MMASetCallback). 0, or the first failing service result. */
    int Init(const std::string &strUserId);
    /* MMAExit; 0 when it is not bound. */
    int Finish() const;

    /* The post-to-thread hook of every posted operation; set once by the start. */
    static void SetAudioITMSGCallback(MEDIA_PFN_SEND_TO_SELF pfnHook);
    /* Posts a handler of this class with its values and block to the audio thread (message
     * 138 to sub-id 1). 0 posted; 1 not posted (no hook, or the hook failed). */
    static uint32_t AudioAsynMsgCall(MEDIA_PFN_POSTED pfnHandler, uint32_t ulParam2,
                                     uint32_t ulParam3, const void *pvBlock, uint32_t ulBlockLen);
    /* The bus handler of "nuv_media" sub-id 1. */
    static uint32_t ProcessOSAKMsg(MSG_S_Block *pstMsg);
    /* True for the handlers of this class: a message 138 may name only these. */
    static bool IsPostedHandler(MEDIA_PFN_POSTED pfnHandler);
    /* The engine channel of an audio channel, asked of the audio service through message 31
     * (answered on the calling thread). 0, or -1 on any failure. */
    int GetChannel(void *hMma, uint32_t *puiChannel) const;

    /* ---- Channel life cycle. A handle is the audio service's channel pointer. Results: 0
     * success, -1 failure; a posted operation fails when its request could not be posted. */

    /* Reserves the audio socket pair on the transport's local address (the relay's when
     * m_bUseLocalAddr2 is set) and writes the bound ports back. A port-range start of 0
     * reserves nothing and gives 0. */
    int PreOpen(CMediaAudioParams *pParams) const;
    int OpenAudioHandle(void **phHandle) const;
    /* Posts MMAOpen with the parameters' open record. */
    int Open(void **phHandle, CMediaAudioParams *pParams, uint32_t uiSwitch) const;
    /* Posts MMAStart; with information, its first 8 bytes travel along. */
    int Start(void *hHandle, uint32_t uiSwitch,
              const tagMEDIA_S_UP_AUDIO_STREAM_INFO *pstInfo) const;
    int Stop(void *hHandle, uint32_t uiSwitch) const;
    /* Posts MMAClose and waits until the audio thread ran it, at most m_uiCloseBoundMs plus the
     * stored close wait. Refused on the audio thread, which would wait for itself. The handle
     * word is left as it is. */
    int Close(void **phHandle, uint32_t uiSwitch) const;
    /* MMACloseChannel; the word is cleared and 0 returned also when that fails. */
    int CloseAudioHandle(void **phHandle) const;
    int PostClose() const;
    /* MMAReleaseIndex (the service keeps no index: it takes none). */
    int ReleaseIndex(uint32_t uiIndex) const;

    /* ---- Settings posted to the audio thread. 0 once posted, -1 when the request could not
     * be posted or an argument is refused. */
    int PauseRecord(void *hHandle, uint32_t uiValue) const;
    /* Mode 1 sends the digit in the engine's mode 1, any other mode in its other mode. */
    int ReDial(void *hHandle, uint32_t uiDigit, uint32_t uiMode) const;
    int SetAudioDownANR(void *hHandle, uint32_t uiSwitch) const;
    int ShareBGM(void *hHandle, uint32_t uiSwitch) const;
    int SetMixingAudio(void *hHandle, uint32_t uiValue) const;
    int SetConfDownMute(void *hHandle, uint32_t uiValue) const;
    int MutePacket(void *hHandle, uint32_t uiValue) const;
    int SetSrtpSend(void *hHandle, const tagMMASRTPPARAMS *pstSrtp) const;
    int SetSrtpRecv(void *hHandle, const tagMMASRTPPARAMS *pstSrtp) const;
    int SetRtpSend(void *hHandle) const;
    int SetRtpRecv(void *hHandle) const;
    int StartRecord(void *hHandle, const tagMMARECORDPARAMS *pstRecord) const;
    int StopRecord(void *hHandle) const;
    /* A null handle changes the device-wide settings. */
    int ModifyDevice(void *hHandle, const CMediaAudioDevice *pDevice) const;
    /* With a null handle MMASetGlobalMute runs on the caller's thread: its failure gives -1. */
    int ModifyVolume(void *hHandle, const CMediaAudioVolume *pVolume) const;
    int SetInputRoute(uint32_t uiRoute) const;
    int SetOutputRoute(uint32_t uiRoute) const;
    int SetChannelUpMix(void *hHandle, uint32_t uiValue) const;
    int SetChannelDownMix(void *hHandle, uint32_t uiValue) const;
    int SetOutSoundChannel(uint32_t uiChannel) const;
    /* An address text of 40 or more characters is refused. */
    int SetRemoteIpAddr(void *hHandle, const CIpAddr &rAddr) const;
    /* One decoder entry per host record; more than kMaxDecParams do not fit a message. */
    int SetAllDecParams(void *hHandle, uint32_t uiCount,
                        const tagMEDIA_CHAN_PARAMS *pstChanParam) const;
    int SetLocalAudioLoop(void *hHandle, uint32_t uiValue) const;
    int SetRemoteAudioLoop(void *hHandle, uint32_t uiValue) const;
    int SetFec(void *hHandle, uint32_t uiValue) const;
    /* The send side's G.729 VAD/DTX (1 on), applied to the running encoder. */
    int SetVad(void *hHandle, uint32_t uiValue) const;
    int UpdateLogParams(uint32_t uiLevel, uint32_t uiSize) const;
    int UpdateZevLogParams(uint32_t uiLevel, uint32_t uiSize) const;
    int ResetOutputDevice(void *hHandle) const;
    /* The first iLength characters of the text (0 to 39, and no more than it holds). */
    int UpdateLocalAddr(const char *pszAddr, int iLength) const;

    /* ---- On the caller's thread: the service function's result, 0 when it is not bound. */
    int RecordEx(_RECORD_PARAMS_EX *pstRecord) const;
    int SetJitBuf_Params(const tagMEDIA_S_JITBUF_PARAMS *pstParams) const;
    int GetAudioPktRedNumInPxt(void *hHandle) const;
    int GetRecvRtpNum(void *hHandle, unsigned long *pulCount) const;

    /* ---- Direct calls on the caller's thread: the service function's result, 0 when it is
     * not bound unless a line says otherwise. */
    int ConnectTC(char *pszText, int &riNumber) const;
    int DisConnectTC() const;
    /* The service's switch takes no value. */
    int SetEnableAudioEngine(uint32_t uiSwitch) const;
    /* Device type 1 capture, 0x1000 playback. */
    int GetDeviceNum(uint32_t uiType, uint32_t &ruiCount) const;
    int PxtInitSubTunnel() const;
    int PxtUninitSubTunnel() const;
    int PxtBindSubTunnel(int iValue) const;
    int GetSpeakerVolume(uint32_t uiIndex, uint32_t *puiVolume) const;
    int SetSpeakerVolume(uint32_t uiIndex, uint32_t uiVolume) const;
    int GetMicroPhoneVolume(uint32_t uiIndex, uint32_t *puiVolume) const;
    int SetMicroPhoneVolume(uint32_t uiIndex, uint32_t uiVolume) const;
    /* Device 1 microphone, 2 speaker. */
    int SetDeviceVolumeScale(uint32_t uiDevice, float fScale) const;
    int GetDeviceVolumeScale(uint32_t uiDevice, float *pfScale) const;
    int SetTouseRedPtSwitch(uint32_t uiSwitch) const;
    int EnableUpDownSpeed(uint32_t uiSwitch) const;
    int SetNetworkType(uint32_t uiType) const;
    int SetNetAte(int iMode) const;
    int GetDeviceStautus(uint32_t &ruiStatus) const;
    int SetAudioPlayDelay(int iDelay) const;
    int GetAudioMode(uint32_t &ruiMode) const;
    int SetSpkDevMute(int iSwitch) const;
    int SetMicDevMute(int iSwitch) const;
    int SetWaveoutMute(int iSwitch) const;
    int GetMicDevMute(int *piSwitch) const;
    int GetSpkDevMute(int *piSwitch) const;
    int GetWaveoutMute(int *piSwitch) const;
    int GetVersion(char *pszVersion, uint32_t uiVersionLen, char *pszTCVersion,
                   uint32_t uiTCVersionLen) const;
    int GetTCLog() const;
    /* The service keeps no index: the four values are not passed. */
    int CreateRTPIndex(uint32_t uiValue1, uint32_t uiValue2, uint32_t uiValue3,
                       uint32_t uiValue4) const;
    int SetRtpBandWidthLimitMode(_MEDIA_BWLIMITMODE_E enMode) const;
    int SetLinkType(uint32_t uiLinkType) const;
    int SetAudioAnr(uint32_t uiValue1, uint16_t usValue2, uint16_t usValue3) const;
    int SetH460Type(uint8_t ucType) const;
    int SetMultiplexMode(uint32_t uiMode) const;
    /* The index is not passed. */
    int GetSpeakOutputLevel(uint32_t uiIndex, uint32_t *puiLevel) const;
    int GetMicroInputLevel(uint32_t uiIndex, uint32_t *puiLevel) const;
    /* The service's tunnel start takes no value. */
    int SetKwtOrPxtTunnel(uint32_t uiKind) const;
    int SetRedLevel(uint32_t uiLevel) const;
    int SetNetInfoInterval(uint32_t uiSeconds) const;
    /* Also keeps the wait for Close's bound, whatever the service answers. */
    int SetAudioCloseWait(int iMilliseconds);
    /* Delay before jitter, as the session built it: the service reorders by name. */
    int SetNetQosInfo(const _SET_QOS_INFO *pstQosInfo) const;
    /* A function address, pointer-wide. */
    int SetRecordFunc(uintptr_t ulRecordFunc) const;
    int SetRoute(int iRoute) const;
    int SetEnableAudioRoute(uint32_t uiSwitch) const;
    int GetInputRoute(uint32_t &ruiRoute) const;
    int GetOutputRoute(uint32_t &ruiRoute) const;
    int PauseFileConf(uint32_t uiValue) const;
    int StopPlayFileConf() const;
    int SetEnableAutoTest(uint32_t uiSwitch) const;
    int SetOpenSLESMode(int iMode) const;
    int SetDotdataCollectDuration(uint32_t uiDuration) const;
    int SetAudioSendECPkt(uint32_t uiSwitch) const;
    int SetSendEmptyAudioPktEnable(uint32_t uiSwitch) const;
    int SetAudioEnableChipEncrypt(uint32_t uiSwitch) const;

    /* Microphone recording: starts with a file (both texts are passed as copies; null texts
     * are refused) and stops by id. */
    int StartRecord(uint16_t usId, const char *pszFileName, const char *pszCodecName,
                    uint32_t uiSampleFreq, int32_t iRate) const;
    int StopRecord(uint16_t usId) const;

    /* Playing a file: type 0 through MMAPlayFile, any other through MMAPlayFileEx. The start
     * writes the play handle into the parameters; a missing function stops with 1. */
    int StartPlayFile(CMediaPlayFileParams &rParams) const;
    int StopPlayFile(CMediaPlayFileParams &rParams) const;
    int PlayFileConf(const CMediaPlayFileParams &rParams) const;

    /* Multicast listening. Addresses travel as their first 15 characters and the RTP port. */
    int OpenMutiCast(const CMutiCastInfo &rInfo) const; /* -1 on a failure */
    int CloseMutiCast() const;
    int SetMutiCastCodec(const CMutiCastInfo &rInfo) const;
    int AddMutiCast(const CIpAddr &rAddr) const;
    int RemoveMutiCast(const CIpAddr &rAddr) const;
    int SelectMutiCast(const CIpAddr &rAddr, uint32_t uiValue) const;
    /* A null address sets the time-out of every source. */
    int SetMutiCastTimeout(const CIpAddr *pAddr, uint32_t uiSeconds) const;

    /* Capabilities. A capture-side failure alone still gives 0. */
    void GetZevVersion(std::string &rstrVersion) const;
    int GetDeviceCapsByType(uint32_t uiType, CMediaAudioDeviceCapsList &rList) const;
    int GetDeviceCaps(CMediaAudioDeviceCapsList &rList) const;
    /* One entry per codec index whatever its result (a failed one repeats the record as the
     * call before left it); the last index's result. At most 65,535 codecs. */
    int GetCodecsCaps(CMediaAudioCodecCapsList &rList) const;
    /* The codec with the payload type; -1 for a failure or no match. */
    int GetCodecCaps(uint32_t uiPayloadType, CMediaAudioCodecCaps &rCaps) const;
    /* Whether the service's codec list names the codec: 1 it does, 0 it does not, -1 the
     * service gave no list (unbound, a failed count, no codec at all). */
    int CodecListed(const std::string &rstrName) const;

    /* -1 on a failure, the outputs left alone. */
    int GetIPAddr(std::string &rstrAddr, uint32_t &ruiPort) const;
    /* Writes the route, -1 when the service is not bound; a failure leaves it. */
    int GetRoute(int *piRoute) const;
    /* Direction 1 up, 2 down; any other gives 1. A failed read leaves the values zero. */
    int SetEQParams(const CMediaEqConfig &rConfig) const;
    int GetEQParams(CMediaEqConfig &rConfig) const;
    int SetAECParams(const CMeidaAecParams &rParams) const;
    /* A null record is refused with -1. */
    int SetAudioPktRedNumInPxt(const tagMedia_S_AUDIO_PKT_RED_NUM_PXT *pstRedNum) const;

    /* ---- Posted handlers, run on the audio thread: (parameter 2, parameter 3, the caller's
     * block: the handle word, then a record, as the posting operation built it). */
    static void audOpenChan(uint32_t ulSwitch, uint32_t ulUnused, void *pvBlock);
    static void audStartChan(uint32_t ulSwitch, uint32_t ulHasInfo, void *pvBlock);
    static void audStopChan(uint32_t ulSwitch, uint32_t ulUnused, void *pvBlock);
    /* Parameter 3 is the waiting Close's ticket. */
    static void audCloseChn(uint32_t ulSwitch, uint32_t ulTicket, void *pvBlock);
    /* Frees the channel (MMACloseChannel) for CloseAudioHandle; parameter 3 is its ticket. */
    static void audCloseHandle(uint32_t ulUnused, uint32_t ulTicket, void *pvBlock);
    static void audStartDTMF(uint32_t ulDigit, uint32_t ulMode, void *pvBlock);
    static void audModifyVolume(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void audModifyDevice(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void audModifyGlobalDevice(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void audSetMixing(uint32_t ulValue, uint32_t ulUnused, void *pvBlock);
    static void audStartRec(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void audStopRec(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void audPauseRec(uint32_t ulValue, uint32_t ulUnused, void *pvBlock);
    static void audEnableSRTPSend(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void audEnableSRTPRecv(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void audDisableSRTPSend(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void audDisableSRTPRecv(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void audSendSECS(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void audRecvSECS(uint32_t ulPayloadType, uint32_t ulUnused, void *pvBlock);
    static void audSetChnUpMix(uint32_t ulValue, uint32_t ulUnused, void *pvBlock);
    static void audSetChnDownMix(uint32_t ulValue, uint32_t ulUnused, void *pvBlock);
    static void audSetOutSoundChannel(uint32_t ulChannel, uint32_t ulUnused, void *pvBlock);
    static void audSetConfMute(uint32_t ulValue, uint32_t ulUnused, void *pvBlock);
    static void audMutePacket(uint32_t ulValue, uint32_t ulUnused, void *pvBlock);
    static void audSetAllDecParams(uint32_t ulCount, uint32_t ulUnused, void *pvBlock);
    static void audSetLocalLoop(uint32_t ulValue, uint32_t ulUnused, void *pvBlock);
    static void audSetRemoteLoop(uint32_t ulValue, uint32_t ulUnused, void *pvBlock);
    static void audSetFec(uint32_t ulValue, uint32_t ulUnused, void *pvBlock);
    static void audSetVad(uint32_t ulValue, uint32_t ulUnused, void *pvBlock);
    static void audSetRemoteIPAddr(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void audStartPlayPCM(uint32_t ulValue, uint32_t ulUnused, void *pvBlock);
    static void audStopPlayPCM(uint32_t ulPlayHandle, uint32_t ulUnused, void *pvBlock);
    static void audSetInputRoute(uint32_t ulRoute, uint32_t ulUnused, void *pvBlock);
    static void audSetOutputRoute(uint32_t ulRoute, uint32_t ulUnused, void *pvBlock);
    static void audUpdateLogParams(uint32_t ulLevel, uint32_t ulSize, void *pvBlock);
    static void audUpdateZevLogParams(uint32_t ulLevel, uint32_t ulSize, void *pvBlock);
    static void audResetOutputDevice(uint32_t ulUnused1, uint32_t ulUnused2, void *pvBlock);
    static void audSetAudioDownANR(uint32_t ulSwitch, uint32_t ulUnused, void *pvBlock);
    static void audShareBGM(uint32_t ulSwitch, uint32_t ulUnused, void *pvBlock);
    /* The block is the address text itself, parameter 2 its length. */
    static void audUpdateLocalAddr(uint32_t ulLength, uint32_t ulUnused, void *pvBlock);

    /* Decoder entries one message holds behind the handler and the handle. */
    static constexpr uint32_t kMaxDecParams =
        (MEDIA_MSG_DATA_MAX - sizeof(MEDIA_PFN_POSTED) - 4 - sizeof(void *)) / sizeof(tagMMADECCAP);

    uint32_t m_uiSystemVqe;
    std::string m_strLogPath;
    uint32_t m_uiLogLevel;
    uint32_t m_uiLogSize;
    std::string m_strZevVersion; /* the engine version MMAInit reported */
    std::string m_strDeviceName;
    /* A close waits this long for the audio thread, plus the close wait stored by
     * SetAudioCloseWait (the service itself waits that long after a channel's full close). */
    std::atomic<uint32_t> m_uiCloseBoundMs;
    std::atomic<uint32_t> m_uiCloseWaitMs;

private:
    /* The pending closes: Close waits for its ticket, audCloseChn marks it done. */
    static CMediaCloseWait &CloseWaits();
};

#endif
