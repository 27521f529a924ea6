#ifndef MEDIA_AUDIO_CAPS_H_
#define MEDIA_AUDIO_CAPS_H_

/* What the audio service reports of its devices and codecs, as audio control collects it for
 * the media API's capability report. The lists own their entries. */

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "mma_records.h"

/* Device types of the audio service's device queries. */
constexpr uint32_t kMediaAudioCapture = 0x1;
constexpr uint32_t kMediaAudioPlayback = 0x1000;

/* One audio device. */
class CMediaAudioDeviceCaps {
public:
    CMediaAudioDeviceCaps();

    void Convert(const tagMMADEVICECAPS &rCaps);

    std::string m_strDeviceName;
    uint32_t m_uiDeviceIndex; /* the record's last word, which the service leaves as cleared */
};

class CMediaAudioDeviceCapsList {
public:
    CMediaAudioDeviceCapsList();

    /* A new entry in the capture (type 1) or playback (type 0x1000) list; null for any other
     * type. The counts are the caller's. */
    CMediaAudioDeviceCaps *AddDeviceCaps(uint32_t uiType, const tagMMADEVICECAPS &rCaps);
    /* Both counts 0 and both lists empty. */
    void Clear();

    uint32_t m_uiInputNum;  /* capture devices added by the last query */
    uint32_t m_uiOutputNum; /* playback devices added by the last query */
    std::vector<std::unique_ptr<CMediaAudioDeviceCaps>> m_vecInput;
    std::vector<std::unique_ptr<CMediaAudioDeviceCaps>> m_vecOutput;
};

/* One codec of the engine. */
class CMediaAudioCodecCaps {
public:
    CMediaAudioCodecCaps();

    void Convert(const tagMMACODECCAPS &rCaps);

    std::string m_strByte0; /* one character: the record's first byte, NUL included */
    std::string m_strByte1; /* one character: its second byte */
    uint16_t m_usWord2;
    std::string m_strMedia;
    std::string m_strCodecName;
    std::string m_strText;
    uint32_t m_uiPayloadType;
    uint32_t m_uiFramesPerPacket;
    uint32_t m_uiPacketTime;
    uint32_t m_uiPacketTime2;
    uint32_t m_uiLastWord;
};

class CMediaAudioCodecCapsList {
public:
    CMediaAudioCodecCapsList();

    /* A new entry at the end; the count is the caller's. */
    CMediaAudioCodecCaps *AddCodecCaps(const tagMMACODECCAPS &rCaps);
    /* Empties the list; the count stays. */
    void Clear();

    uint32_t m_uiCodecNum; /* codecs the service reported */
    std::vector<std::unique_ptr<CMediaAudioCodecCaps>> m_vecCodec;
};

#endif
