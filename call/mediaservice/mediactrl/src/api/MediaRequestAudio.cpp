#include "MediaRequestAudio.h"

#include "MediaRequest.h"

namespace {

/* Device mask bits of CMediaAudioDevice and volume mask bits of CMediaAudioVolume that tell
 * audio control which members a merge changed. */
constexpr uint32_t kDeviceMaskCapture = 0x1;
constexpr uint32_t kDeviceMaskFile = 0x2;
constexpr uint32_t kDeviceMaskPlayback = 0x1000;
constexpr uint32_t kDeviceMaskOption = 0x80000000u;
constexpr uint32_t kVolumeMaskInGain = 0x2;
constexpr uint32_t kVolumeMaskOutGain = 0x2000;
constexpr uint32_t kVolumeMaskVad = 0x4000000;
constexpr uint32_t kVolumeMaskMute = 0x80000000u;

/* Capture bits of the device option word: microphone or file. */
constexpr uint32_t kOptionCaptureDevice = 0x1;
constexpr uint32_t kOptionCaptureFile = 0x2;

/* Each option the request gives (0 or more) goes into the device's options; true when any
 * was given. */
bool TakeOptions(const CSetAudioCaps &rReq, CMediaAudioDeviceOption &rOption)
{
    const struct {
        int32_t iValue;
        int32_t *piTarget;
    } options[] = {
        {rReq.m_iOptionAnc, &rOption.m_iOptionAnc},
        {rReq.m_iOptionAec, &rOption.m_iOptionAec},
        {rReq.m_iOptionAgc, &rOption.m_iOptionAgc},
        {rReq.m_iOptionAlt, &rOption.m_iOptionAlt},
    };
    bool bTaken = false;
    for (const auto &o : options) {
        if (o.iValue >= 0) {
            *o.piTarget = o.iValue;
            bTaken = true;
        }
    }
    return bTaken;
}

void MergeDevice(const CSetAudioCaps &rReq, CMediaAudioDevice &rDevice)
{
    rDevice.m_uiDeviceMask = 0;
    if (rReq.m_iCaptureIndex >= 0) {
        rDevice.m_uiInDeviceId = static_cast<uint16_t>(rReq.m_iCaptureIndex);
        rDevice.m_uiDeviceMask = kDeviceMaskCapture;
        rDevice.m_uiOption = (rDevice.m_uiOption & ~kOptionCaptureFile) | kOptionCaptureDevice;
    } else if (!rReq.m_strInFileName.empty()) {
        rDevice.m_strPlayFile = rReq.m_strInFileName;
        rDevice.m_uiOption = (rDevice.m_uiOption & ~kOptionCaptureDevice) | kOptionCaptureFile;
        rDevice.m_uiDeviceMask |= kDeviceMaskFile;
    }
    if (rReq.m_iPlaybackIndex >= 0) {
        rDevice.m_uiOutDeviceId = static_cast<uint16_t>(rReq.m_iPlaybackIndex);
        rDevice.m_uiDeviceMask |= kDeviceMaskPlayback;
    }
    if (TakeOptions(rReq, rDevice.m_Option)) {
        rDevice.m_uiOption = rDevice.m_Option.GetOption();
        rDevice.m_uiDeviceMask |= kDeviceMaskOption;
    }
}

void MergeVolume(const CSetAudioCaps &rReq, CMediaAudioParams &rParams)
{
    CMediaAudioVolume &rVolume = rParams.m_Volume;
    rVolume.m_uiVolumeMask = 0;
    if (rReq.m_iInGain >= 0) {
        rVolume.m_usInGain = static_cast<uint16_t>(rReq.m_iInGain);
        rVolume.m_uiVolumeMask = kVolumeMaskInGain;
    }
    if (rReq.m_iOutGain >= 0) {
        rVolume.m_usOutGain = static_cast<uint16_t>(rReq.m_iOutGain);
        rVolume.m_uiVolumeMask |= kVolumeMaskOutGain;
    }
    if (rReq.m_bVadSet != 0) {
        rParams.m_Encoder.m_bVad = rReq.m_bVadFlag;
        rParams.m_Decoder.m_bVad = rReq.m_bVadFlag;
        rParams.m_iHostVad = static_cast<int32_t>(rReq.m_bVadFlag);
        rVolume.m_uiVolumeMask |= kVolumeMaskVad;
    }
    CMediaAudioCodecOption &rMute = rVolume.m_MuteOption;
    if (rReq.m_iDvi != -1) {
        rMute.m_uiDvi = rReq.m_iDvi != 0 ? 1 : 0;
        rMute.m_uiMuteParam = rReq.m_uiDvMask;
    }
    if (rReq.m_iDvo != -1) {
        rMute.m_uiMuteParam = rReq.m_uiDvMask;
        rMute.m_uiDvo = rReq.m_iDvo != 0 ? 1 : 0;
    }
    if (rReq.m_iDvi != -1 || rReq.m_iDvo != -1) {
        rVolume.m_uiMuteOption = rMute.GetOption();
        rVolume.m_uiVolumeMask |= kVolumeMaskMute;
    }
}

}  // namespace

CMediaParserVolume::CMediaParserVolume()
    : m_iResult(0), m_uiDeviceIndex(0), m_uiGetVolume(0), m_uiVolume(0), m_uiReserved(0)
{
}

MEDIA_REQUEST_PARSE_RESULT(CMediaParserVolume)

CGetAudioCaps::CGetAudioCaps() : m_iResult(0), m_uiInGain(10), m_uiOutGain(10), m_uiSessionId(0) {}

CGetAudioCaps::~CGetAudioCaps() = default;
MEDIA_REQUEST_PARSE_RESULT(CGetAudioCaps)

CSetAudioCaps::CSetAudioCaps()
    : m_iResult(0),
      m_iCaptureIndex(-1),
      m_iPlaybackIndex(-1),
      m_iOptionAnc(-1),
      m_iOptionAec(-1),
      m_iOptionAgc(-1),
      m_iOptionAlt(-1),
      m_uiSessionId(0),
      m_iInGain(-1),
      m_iOutGain(-1),
      m_iDvi(-1),
      m_iDvo(-1),
      m_uiDvMask(0),
      m_bVadFlag(1),
      m_bVadSet(0)
{
}

CSetAudioCaps::~CSetAudioCaps() = default;
MEDIA_REQUEST_PARSE_RESULT(CSetAudioCaps)

void CSetAudioCaps::SetParams(CMediaAudioParams **ppParams)
{
    if (ppParams == nullptr || *ppParams == nullptr) {
        return;
    }
    CMediaAudioParams &rParams = **ppParams;
    MergeDevice(*this, rParams.m_Device);
    MergeVolume(*this, rParams);
    rParams.m_Trans.m_uiReserved = 0;
}

CAudioPreviewDevice::CAudioPreviewDevice() : m_usCaptureIndex(0), m_usPlaybackIndex(0) {}

CStartAudioPreview::CStartAudioPreview() : m_iResult(0), m_uiPreviewId(0) {}
CStartAudioPreview::~CStartAudioPreview() = default;
MEDIA_REQUEST_PARSE_RESULT(CStartAudioPreview)

CStopAudioPreview::CStopAudioPreview() : m_iResult(0), m_uiPreviewId(0) {}
CStopAudioPreview::~CStopAudioPreview() = default;
MEDIA_REQUEST_PARSE_RESULT(CStopAudioPreview)

CStartPlayFile::CStartPlayFile() : m_iResult(0) {}
CStartPlayFile::~CStartPlayFile() = default;
MEDIA_REQUEST_PARSE_RESULT(CStartPlayFile)

CStopPlayFile::CStopPlayFile() : m_iResult(0) {}
CStopPlayFile::~CStopPlayFile() = default;
MEDIA_REQUEST_PARSE_RESULT(CStopPlayFile)

CStartRecord::CStartRecord()
    : m_iResult(0),
      m_uiSessionId(0),
      m_usRecordType(0),
      m_usCaptureIndex(0),
      m_uiSampleFreq(0),
      m_uiBitRate(0),
      m_ulRecordFunc(0),
      m_uiConference(0),
      m_uiRecordUserWord(0),
      m_usFileSize(100)
{
}

CStartRecord::~CStartRecord() = default;
MEDIA_REQUEST_PARSE_RESULT(CStartRecord)

CStopRecord::CStopRecord()
    : m_iResult(0), m_uiSessionId(0), m_usRecordType(0), m_usCaptureIndex(0), m_uiConference(0)
{
}

CStopRecord::~CStopRecord() = default;
MEDIA_REQUEST_PARSE_RESULT(CStopRecord)

CReDial::CReDial() : m_iResult(0), m_uiSessionId(0), m_uiDigit(0), m_iMode(0) {}
CReDial::~CReDial() = default;
MEDIA_REQUEST_PARSE_RESULT(CReDial)

CSetAudioRoute::CSetAudioRoute() : m_iResult(0), m_uiRoute(0) {}
CSetAudioRoute::~CSetAudioRoute() = default;
MEDIA_REQUEST_PARSE_RESULT(CSetAudioRoute)

CGetDeviceStatus::CGetDeviceStatus() : m_uiStatus(0), m_iReserved(-1) {}
CGetDeviceStatus::~CGetDeviceStatus() = default;
MEDIA_REQUEST_PARSE_RESULT(CGetDeviceStatus)

CSessStatistic::CSessStatistic()
    : m_uiSessionId(0),
      m_uiLink4(0),
      m_uiLink5(0),
      m_uiLink6(0),
      m_uiLink7(0),
      m_uiReserved1(0),
      m_fMos(0.0f),
      m_uiPacketsLost(0),
      m_uiLink0(0),
      m_uiLink1(0),
      m_uiLink2(0),
      m_uiLink3(0),
      m_uiPacketsLost2(0),
      m_uiBytesSent(0),
      m_uiBytesRecv(0),
      m_uiStat36(0),
      m_uiLink8(0),
      m_uiRecvRate(0),
      m_uiReserved2(0),
      m_bSrtp(0)
{
}

CSessStatistic::~CSessStatistic() = default;
