#ifndef MEDIA_REQUEST_AUDIO_H_
#define MEDIA_REQUEST_AUDIO_H_

/* Request objects of the media API's audio, preview, playback and recording calls. A request
 * carries one call's arguments into one CMediaService operation and its outputs back; it lives
 * for that call. Each class stands alone (no base class); its virtual table holds the two
 * destructors, Parse and Result, then SetParams where there is one. Parse returns 0 without
 * reading its argument and Result does nothing; nothing calls either.
 *
 * The first member of most requests is a result word, 0 at construction, in which some
 * service operations store an error code; the API takes the operation's return value. A
 * member that the host did not give holds -1. */

#include <stdint.h>

#include <string>

#include "MediaAudioCaps.h"
#include "MediaAudioParams.h"
#include "MediaRequest.h"
#include "MediaSharedParams.h"

/* The speaker and microphone volume calls. Deleted as a plain object: its table holds Parse
 * and Result only. */
class CMediaParserVolume final {
public:
    CMediaParserVolume();

    virtual int Parse(void *pvParam);
    virtual void Result(void *pvParam);

    int32_t m_iResult;
    uint32_t m_uiDeviceIndex;
    uint32_t m_uiGetVolume; /* 1 (the get calls): the microphone query returns the volume, not
                               the input level */
    uint32_t m_uiVolume;
    uint32_t m_uiReserved; /* not read */
};

class CGetAudioCaps {
public:
    MEDIA_REQUEST_BASICS(CGetAudioCaps);

    int32_t m_iResult;
    uint32_t m_uiInGain;  /* tenths: 10 */
    uint32_t m_uiOutGain; /* tenths: 10 */
    uint32_t m_uiSessionId;
    CMediaAudioDeviceCapsList m_DeviceCapsList;
    CMediaAudioCodecCapsList m_CodecCapsList;
    std::string m_strVersion; /* audio engine version */
};

class CSetAudioCaps {
public:
    MEDIA_REQUEST_BASICS(CSetAudioCaps);
    /* Merges the given members into the session's (or the template's) audio parameters and
     * sets the device and volume masks to what changed; the transport's m_uiReserved is
     * cleared. A null target merges nothing. */
    virtual void SetParams(CMediaAudioParams **ppParams);

    int32_t m_iResult;
    int32_t m_iCaptureIndex;
    std::string m_strInFileName; /* a file in place of the microphone; the index comes first */
    int32_t m_iPlaybackIndex;
    int32_t m_iOptionAnc;
    int32_t m_iOptionAec;
    int32_t m_iOptionAgc;
    int32_t m_iOptionAlt;
    uint32_t m_uiSessionId;
    int32_t m_iInGain;
    int32_t m_iOutGain;
    int32_t m_iDvi; /* microphone mute */
    int32_t m_iDvo; /* speaker mute */
    uint32_t m_uiDvMask;
    uint32_t m_bVadFlag;
    uint32_t m_bVadSet; /* not 0: m_bVadFlag is given */
};

/* The devices of an audio preview. */
class CAudioPreviewDevice {
public:
    CAudioPreviewDevice();

    uint16_t m_usCaptureIndex;
    uint16_t m_usPlaybackIndex;
    CMediaAudioDeviceOption m_Option;
};

class CStartAudioPreview {
public:
    MEDIA_REQUEST_BASICS(CStartAudioPreview);

    int32_t m_iResult;
    uint32_t m_uiPreviewId; /* output */
    CAudioPreviewDevice m_Device;
    CMediaAudioCodec m_Codec;
    CMediaAudioVolume m_Volume;
};

class CStopAudioPreview {
public:
    MEDIA_REQUEST_BASICS(CStopAudioPreview);

    int32_t m_iResult;
    uint32_t m_uiPreviewId;
};

class CStartPlayFile {
public:
    MEDIA_REQUEST_BASICS(CStartPlayFile);

    int32_t m_iResult;
    CMediaPlayFileParams m_Params;
};

class CStopPlayFile {
public:
    MEDIA_REQUEST_BASICS(CStopPlayFile);

    int32_t m_iResult;
    CMediaPlayFileParams m_Params;
};

/* A recording. The record function and its user word go into the conference record
 * (_RECORD_PARAMS_EX) as they stand; the function is pointer-sized like the record's field. */
class CStartRecord {
public:
    MEDIA_REQUEST_BASICS(CStartRecord);

    int32_t m_iResult; /* 0 success, -1 failure */
    uint32_t m_uiSessionId;
    uint16_t m_usRecordType;
    uint16_t m_usCaptureIndex;
    std::string m_strFileName;
    std::string m_strCodecName;
    uint32_t m_uiSampleFreq;
    uint32_t m_uiBitRate;
    uintptr_t m_ulRecordFunc; /* conference record callback */
    uint32_t m_uiConference;  /* 1: conference record */
    uint32_t m_uiRecordUserWord;
    uint16_t m_usFileSize; /* video record file size */
};

class CStopRecord {
public:
    MEDIA_REQUEST_BASICS(CStopRecord);

    int32_t m_iResult; /* 0 success, -1 failure */
    uint32_t m_uiSessionId;
    uint16_t m_usRecordType;
    uint16_t m_usCaptureIndex;
    uint32_t m_uiConference;
};

/* DTMF digits on a session's audio. */
class CReDial {
public:
    MEDIA_REQUEST_BASICS(CReDial);

    int32_t m_iResult;
    uint32_t m_uiSessionId;
    uint32_t m_uiDigit;
    int32_t m_iMode;
};

class CSetAudioRoute {
public:
    MEDIA_REQUEST_BASICS(CSetAudioRoute);

    int32_t m_iResult;
    uint32_t m_uiRoute;
};

class CGetDeviceStatus {
public:
    MEDIA_REQUEST_BASICS(CGetDeviceStatus);

    uint32_t m_uiStatus; /* output, written on every path */
    int32_t m_iReserved; /* not read */
};

/* The audio statistics of a session as MEDIA_GetSessAudioStatistic copies them into the
 * host's record, in its order. NI<n> is the word at byte n of the session's last net
 * information record. Its table holds the two destructors only. */
class CSessStatistic {
public:
    CSessStatistic();
    virtual ~CSessStatistic();

    uint32_t m_uiSessionId;
    uint32_t m_uiLink4; /* NI 16 */
    uint32_t m_uiLink5; /* NI 20 */
    uint32_t m_uiLink6; /* NI 24 */
    uint32_t m_uiLink7; /* NI 28 */
    uint32_t m_uiReserved1;
    float m_fMos;              /* the last MOS value (the host gets it x 1000) */
    uint32_t m_uiPacketsLost;  /* NI 44 */
    uint32_t m_uiLink0;        /* NI 0 */
    uint32_t m_uiLink1;        /* NI 4 */
    uint32_t m_uiLink2;        /* NI 8 */
    uint32_t m_uiLink3;        /* NI 12 */
    uint32_t m_uiPacketsLost2; /* NI 44 */
    uint32_t m_uiBytesSent;    /* NI 128 */
    uint32_t m_uiBytesRecv;    /* NI 132 */
    uint32_t m_uiStat36;       /* NI 136 */
    uint32_t m_uiLink8;        /* NI 32 */
    uint32_t m_uiRecvRate;     /* NI 36 */
    uint32_t m_uiReserved2;
    std::string m_strSendCodecName;
    std::string m_strRecvCodecName;
    uint32_t m_bSrtp; /* the word at byte 16 of the channel's open record */
    std::string m_strRemoteIp;
};

#endif
