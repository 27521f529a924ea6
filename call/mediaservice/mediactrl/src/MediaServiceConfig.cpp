#include "MediaServiceConfig.h"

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
