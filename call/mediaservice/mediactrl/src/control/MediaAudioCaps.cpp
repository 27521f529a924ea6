// Audio device and codec capabilities taken from the audio service's records.
#include "MediaAudioCaps.h"

#include "MediaCapsQuery.h"

CMediaAudioDeviceCaps::CMediaAudioDeviceCaps() : m_uiDeviceIndex(0) {}

void CMediaAudioDeviceCaps::Convert(const tagMMADEVICECAPS &rCaps)
{
    m_strDeviceName = MediaFieldText(rCaps.acDeviceName);
    m_uiDeviceIndex = rCaps.uiDeviceIndex;
}

CMediaAudioDeviceCapsList::CMediaAudioDeviceCapsList() : m_uiInputNum(0), m_uiOutputNum(0) {}

CMediaAudioDeviceCaps *CMediaAudioDeviceCapsList::AddDeviceCaps(uint32_t uiType,
                                                                const tagMMADEVICECAPS &rCaps)
{
    std::vector<std::unique_ptr<CMediaAudioDeviceCaps>> *pvec;
    if (uiType == kMediaAudioCapture) {
        pvec = &m_vecInput;
    } else if (uiType == kMediaAudioPlayback) {
        pvec = &m_vecOutput;
    } else {
        return nullptr;
    }
    pvec->push_back(std::make_unique<CMediaAudioDeviceCaps>());
    pvec->back()->Convert(rCaps);
    return pvec->back().get();
}

void CMediaAudioDeviceCapsList::Clear()
{
    m_uiInputNum = 0;
    m_uiOutputNum = 0;
    m_vecInput.clear();
    m_vecOutput.clear();
}

CMediaAudioCodecCaps::CMediaAudioCodecCaps()
    : m_usWord2(0),
      m_uiPayloadType(0),
      m_uiFramesPerPacket(0),
      m_uiPacketTime(0),
      m_uiPacketTime2(20),
      m_uiLastWord(0)
{
}

void CMediaAudioCodecCaps::Convert(const tagMMACODECCAPS &rCaps)
{
    m_strByte0.assign(1, static_cast<char>(rCaps.ucByte0));
    m_strByte1.assign(1, static_cast<char>(rCaps.ucByte1));
    m_usWord2 = rCaps.usWord2;
    m_strMedia = MediaFieldText(rCaps.acMediaType);
    m_strCodecName = MediaFieldText(rCaps.acCodecName);
    m_strText = MediaFieldText(rCaps.acDescription);
    m_uiPayloadType = rCaps.uiPayloadType;
    m_uiFramesPerPacket = rCaps.uiFramesPerPacket;
    m_uiPacketTime = rCaps.uiPacketTime;
    m_uiPacketTime2 = rCaps.uiPacketTime2;
    m_uiLastWord = rCaps.uiLastWord;
}

CMediaAudioCodecCapsList::CMediaAudioCodecCapsList() : m_uiCodecNum(0) {}

CMediaAudioCodecCaps *CMediaAudioCodecCapsList::AddCodecCaps(const tagMMACODECCAPS &rCaps)
{
    m_vecCodec.push_back(std::make_unique<CMediaAudioCodecCaps>());
    m_vecCodec.back()->Convert(rCaps);
    return m_vecCodec.back().get();
}

void CMediaAudioCodecCapsList::Clear()
{
    m_vecCodec.clear();
}
