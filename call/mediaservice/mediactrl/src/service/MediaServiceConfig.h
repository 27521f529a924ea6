#ifndef MEDIA_SERVICE_CONFIG_H_
#define MEDIA_SERVICE_CONFIG_H_

/* The service-wide configuration: the start-up switches of MEDIA_Init, the local port ranges,
 * audio quality settings, key-frame intervals, MTUs and the video keep-alive interval. The
 * service creates it at load and hands it out through CMediaService::GetConfigPtr. */

#include <stdint.h>

#include "media_service_types.h"

class CMediaServiceConfig {
public:
    CMediaServiceConfig();
    virtual ~CMediaServiceConfig();
    /* -1 for a null argument, else 0; nothing calls it. */
    virtual int Parse(void *pvParam);
    /* Does nothing; nothing calls it. */
    virtual void Result(void *pvParam);

    /* Applies the parts the record's mask selects (0x1 audio, 0x2 video, 0x4 keep-alive
     * interval): 0, or the failing part's result (logged). -1 for a null record. */
    int SetConfig(const _MediaConfig *pstConfig);
    /* Each take the fields their record's own mask selects and return 0 (-1 for a null
     * record). The audio words 5 and 6 land swapped, as stored configurations have them. */
    int SetAudioConfig(const _AudioConfig *pstConfig);
    int SetVideoConfig(const _VideoConfig *pstConfig);
    /* Changes nothing. */
    int SetSecondVideoConfig(const _SecondVideoConfig *pstConfig);
    /* The remote-desktop port range (-1 for a null record). */
    int SetRDCConfig(const _AppConfig *pstConfig);

    uint32_t m_uiReserved;
    uint32_t m_uiAudioEnable; /* the four start-up words of _MediaInit */
    uint32_t m_uiVideoEnable;
    uint32_t m_uiExtSwitch1; /* data enable: sessions then get the data template */
    uint32_t m_uiExtSwitch2;
    uint16_t m_usAudioStartPort;
    uint16_t m_usAudioEndPort;
    uint16_t m_usAudioStartPort2;
    uint16_t m_usAudioEndPort2;
    uint16_t m_usVideoStartPort;
    uint16_t m_usVideoEndPort;
    uint16_t m_usAuxStartPort;
    uint16_t m_usAuxEndPort;
    uint16_t m_usRdcStartPort;
    uint16_t m_usRdcEndPort;
    uint32_t m_uiQos;
    uint32_t m_uiMosTime;
    uint32_t m_uiNetAteLevel;
    uint32_t m_uiAudioWord1;
    uint32_t m_uiAudioWord2;
    float m_fAudioWord3;
    uint32_t m_uiAudioWord4;
    uint32_t m_uiAudioWord5;
    uint32_t m_uiAudioWord6;
    /* Network adaptation of the audio template: maximum and minimum codec bit rate, maximum
     * IP bit rate, maximum and minimum frame rate, redundancy depth and its maximum, enable
     * threshold, long-solve percent. */
    int32_t m_aiNetAteParams[9];
    uint32_t m_uiVideoRotateMode; /* not 0: the capture rotation stays as the host set it */
    uint32_t m_uiVideoKeyInterval;
    uint32_t m_uiVideoMtu;
    uint32_t m_bShareCameraChoice; /* not 0: a session's camera also goes into the template */
    uint32_t m_uiAuxWord0;
    uint32_t m_uiAuxKeyInterval;
    uint32_t m_uiAuxWord1;
    uint32_t m_uiAuxWord2;
    uint32_t m_uiAuxMtu;
    uint32_t m_uiAuxWord4;
    uint32_t m_uiAuxWord5;
    uint32_t m_bSystemVqe;          /* the system's own voice-quality engine is in use */
    uint32_t m_uiKeepAliveInterval; /* seconds */
};

#endif
