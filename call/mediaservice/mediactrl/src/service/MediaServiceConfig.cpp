#include "MediaServiceConfig.h"

#include <string.h>

#include "MediaServiceLog.h"

namespace {

/* Mask bits of _MediaConfig, _AudioConfig and _VideoConfig. */
constexpr uint32_t kConfigAudio = 0x1;
constexpr uint32_t kConfigVideo = 0x2;
constexpr uint32_t kConfigKeepAlive = 0x4;

constexpr uint32_t kAudioPorts = 0x01;
constexpr uint32_t kAudioMosTime = 0x02;
constexpr uint32_t kAudioQos = 0x04;
constexpr uint32_t kAudioNetAteLevel = 0x08;
constexpr uint32_t kAudioWords = 0x10;
constexpr uint32_t kAudioPorts2 = 0x20;
constexpr uint32_t kAudioNetAteParams = 0x40;

constexpr uint32_t kVideoPorts = 0x01;
constexpr uint32_t kVideoKeyInterval = 0x02;
constexpr uint32_t kVideoMtu = 0x04;
constexpr uint32_t kVideoRotateMode = 0x08;
constexpr uint32_t kVideoShareCamera = 0x10;

}  // namespace

CMediaServiceConfig::CMediaServiceConfig()
    : m_uiReserved(0),
      m_uiAudioEnable(1),
      m_uiVideoEnable(1),
      m_uiExtSwitch1(0),
      m_uiExtSwitch2(0),
      m_usAudioStartPort(0),
      m_usAudioEndPort(0),
      m_usAudioStartPort2(0),
      m_usAudioEndPort2(0),
      m_usVideoStartPort(0),
      m_usVideoEndPort(0),
      m_usAuxStartPort(0),
      m_usAuxEndPort(0),
      m_usRdcStartPort(0),
      m_usRdcEndPort(0),
      m_uiQos(0),
      m_uiMosTime(1),
      m_uiNetAteLevel(0),
      m_uiAudioWord1(0),
      m_uiAudioWord2(0),
      m_fAudioWord3(0.0f),
      m_uiAudioWord4(0),
      m_uiAudioWord5(0),
      m_uiAudioWord6(0),
      m_aiNetAteParams(),
      m_uiVideoRotateMode(0),
      m_uiVideoKeyInterval(10),
      m_uiVideoMtu(1400),
      m_bShareCameraChoice(0),
      m_uiAuxWord0(0),
      m_uiAuxKeyInterval(10),
      m_uiAuxWord1(0),
      m_uiAuxWord2(0),
      m_uiAuxMtu(1500),
      m_uiAuxWord4(0),
      m_uiAuxWord5(0),
      m_bSystemVqe(0),
      m_uiKeepAliveInterval(1)
{
}

CMediaServiceConfig::~CMediaServiceConfig() = default;

int CMediaServiceConfig::Parse(void *pvParam)
{
    return pvParam == nullptr ? -1 : 0;
}

void CMediaServiceConfig::Result(void *) {}

int CMediaServiceConfig::SetConfig(const _MediaConfig *pstConfig)
{
    if (pstConfig == nullptr) {
        return -1;
    }
    if ((pstConfig->uiParamMask & kConfigAudio) != 0) {
        int iRet = SetAudioConfig(&pstConfig->stAudioConfig);
        if (iRet != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "SetAudioConfig fail !");
            return iRet;
        }
    }
    if ((pstConfig->uiParamMask & kConfigVideo) != 0) {
        int iRet = SetVideoConfig(&pstConfig->stVideoConfig);
        if (iRet != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "SetVideoConfig fail !");
            return iRet;
        }
    }
    if ((pstConfig->uiParamMask & kConfigKeepAlive) != 0) {
        m_uiKeepAliveInterval = pstConfig->uiKeepAliveInterval;
    }
    return 0;
}

int CMediaServiceConfig::SetAudioConfig(const _AudioConfig *pstConfig)
{
    if (pstConfig == nullptr) {
        return -1;
    }
    const uint32_t uiMask = pstConfig->uiParamMask;
    if ((uiMask & kAudioPorts) != 0) {
        m_usAudioStartPort = pstConfig->usStartPort;
        m_usAudioEndPort = pstConfig->usEndPort;
    }
    if ((uiMask & kAudioPorts2) != 0) {
        m_usAudioStartPort2 = pstConfig->usStartPort2;
        m_usAudioEndPort2 = pstConfig->usEndPort2;
    }
    if ((uiMask & kAudioMosTime) != 0) {
        m_uiMosTime = pstConfig->uiMosTime != 0 ? pstConfig->uiMosTime : 1;
    }
    if ((uiMask & kAudioQos) != 0) {
        m_uiQos = pstConfig->uiQos;
    }
    if ((uiMask & kAudioNetAteLevel) != 0) {
        m_uiNetAteLevel = pstConfig->uiNetAteLevel;
    }
    if ((uiMask & kAudioWords) != 0) {
        m_uiAudioWord1 = pstConfig->uiAudioWord1;
        m_uiAudioWord2 = pstConfig->uiAudioWord2;
        memcpy(&m_fAudioWord3, &pstConfig->uiAudioWord3, sizeof(m_fAudioWord3));
        m_uiAudioWord4 = pstConfig->uiAudioWord4;
        m_uiAudioWord6 = pstConfig->uiAudioWord5;
        m_uiAudioWord5 = pstConfig->uiAudioWord6;
    }
    if ((uiMask & kAudioNetAteParams) != 0) {
        memcpy(m_aiNetAteParams, pstConfig->aiNetAteParams, sizeof(m_aiNetAteParams));
    }
    return 0;
}

int CMediaServiceConfig::SetVideoConfig(const _VideoConfig *pstConfig)
{
    if (pstConfig == nullptr) {
        return -1;
    }
    const uint32_t uiMask = pstConfig->uiParamMask;
    if ((uiMask & kVideoPorts) != 0) {
        m_usVideoStartPort = pstConfig->usStartPort;
        m_usVideoEndPort = pstConfig->usEndPort;
    }
    if ((uiMask & kVideoKeyInterval) != 0) {
        m_uiVideoKeyInterval = pstConfig->uiKeyFrameInterval;
    }
    if ((uiMask & kVideoMtu) != 0) {
        m_uiVideoMtu = pstConfig->uiVideoMtu;
    }
    if ((uiMask & kVideoRotateMode) != 0) {
        m_uiVideoRotateMode = pstConfig->uiRotateMode;
    }
    if ((uiMask & kVideoShareCamera) != 0) {
        m_bShareCameraChoice = pstConfig->uiShareCamera;
    }
    return 0;
}

int CMediaServiceConfig::SetSecondVideoConfig(const _SecondVideoConfig *)
{
    return 0;
}

int CMediaServiceConfig::SetRDCConfig(const _AppConfig *pstConfig)
{
    if (pstConfig == nullptr) {
        return -1;
    }
    m_usRdcStartPort = pstConfig->usStartPort;
    m_usRdcEndPort = pstConfig->usEndPort;
    return 0;
}
