#include "MediaLogSwitch.h"

CMediaLogSwitch::CMediaLogSwitch()
    : m_uiMaxSizeKB(5120),
      m_iPause(-1),
      m_uiSwitch(0),
      m_uiFileCount(2),
      m_iLevel(-1),
      m_strLogFile("/log/nuv_call_mediaservice.log"),
      m_iAudioLogLevel(-1),
      m_iAudioMaxSize(5),
      m_iAudioTrace(0),
      m_iVideoLogLevel(-1),
      m_iVideoMaxSize(5),
      m_pfnLogOutput(nullptr),
      m_iMode(0)
{
}

CMediaLogSwitch::~CMediaLogSwitch() = default;

int CMediaLogSwitch::Parse(void *)
{
    return 0;
}
