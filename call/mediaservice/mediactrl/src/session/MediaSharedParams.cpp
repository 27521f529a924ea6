#include "MediaSharedParams.h"

#include <string.h>

CMediaTransAddr::CMediaTransAddr()
    : m_uiIpType(2),
      m_uiReserved(0),
      m_uiAddrExt(0),
      m_usRtpPort(0),
      m_usRtcpPort(0),
      m_usPortRangeStart(0),
      m_usPortRangeEnd(0)
{
}

CIpAddr::CIpAddr() : m_uiAddrType(0), m_usRtpPort(0), m_usRtcpPort(0) {}

CIpAddr::~CIpAddr() = default;

CMediaSrtpInfo::CMediaSrtpInfo() : m_uiSuite(0), m_uiSendKeyLen(0), m_uiRecvKeyLen(0)
{
    memset(m_aucSendKey, 0, sizeof(m_aucSendKey));
    memset(m_auiSendParam, 0, sizeof(m_auiSendParam));
    memset(m_aucRecvKey, 0, sizeof(m_aucRecvKey));
    memset(m_auiRecvParam, 0, sizeof(m_auiRecvParam));
}

// Keys do not outlive their holder.
CMediaSrtpInfo::~CMediaSrtpInfo()
{
    explicit_bzero(m_aucSendKey, sizeof(m_aucSendKey));
    explicit_bzero(m_aucRecvKey, sizeof(m_aucRecvKey));
}

CMediaSecsInfo::CMediaSecsInfo()
    : m_ucSendType(0),
      m_uiSendParam1(0),
      m_uiSendParam2(0),
      m_uiSendKeyLen(0),
      m_ucRecvType(0),
      m_ucRecvFlag(0),
      m_uiRecvParam1(0),
      m_uiRecvParam2(0),
      m_uiRecvKeyLen(0)
{
    memset(m_aucSendKey1, 0, sizeof(m_aucSendKey1));
    memset(m_auiSendParam, 0, sizeof(m_auiSendParam));
    memset(m_aucSendKey2, 0, sizeof(m_aucSendKey2));
    memset(m_aucRecvKey1, 0, sizeof(m_aucRecvKey1));
    memset(m_auiRecvParam, 0, sizeof(m_auiRecvParam));
    memset(m_aucRecvKey2, 0, sizeof(m_aucRecvKey2));
}

CMediaSecsInfo::~CMediaSecsInfo() = default;

CMediaPlayFileParams::CMediaPlayFileParams()
    : m_uiFileType(0),
      m_uiReserved1(0),
      m_iLoop(0),
      m_uiPlayHandle(0),
      m_uiFormat(1),
      m_uiPlayMode(0),
      m_fVolume(1.0f),
      m_uiPlayParam(0),
      m_uiReserved2(0)
{
}

void CMediaPlayFileParams::Convert(tagMMAPLAYFILE *pstPlayFile) const
{
    if (pstPlayFile == nullptr) {
        return;
    }
    pstPlayFile->uiReserved1 = m_uiReserved1;
    pstPlayFile->uiPlayParam = m_uiPlayParam;
    pstPlayFile->iLoop = m_iLoop;
    pstPlayFile->uiFormat = m_uiFormat;
    pstPlayFile->uiPlayMode = m_uiPlayMode;
    pstPlayFile->fVolume = m_fVolume;
    pstPlayFile->uiReserved2 = m_uiReserved2;
}

CMediaTransOption::CMediaTransOption()
    : m_uiInactive(0),
      m_uiSendOnly(MMA_SWITCH_SEND),
      m_uiRecvOnly(MMA_SWITCH_RECV),
      m_uiSendRecv(MMA_SWITCH_BOTH)
{
}

CMediaRecordOption::CMediaRecordOption()
    : m_uiLocal(0), m_uiTelLocal(0x40000), m_uiTelRemote(0x80000), m_uiTelBoth(0xC0000)
{
}

uint32_t CMediaRecordOption::GetOption(ENUM_MEDIA_RECORD_TYPE enType) const
{
    switch (enType) {
    case MEDIA_RECORD_TYPE_LOCAL:
        return 0x40000;
    case MEDIA_RECORD_TYPE_REMOTE:
        return 0x80000;
    case MEDIA_RECORD_TYPE_BOTH:
        return 0xC0000;
    default:
        return 0;
    }
}
