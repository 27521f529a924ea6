#ifndef MEDIA_AUDIO_PARAMS_H_
#define MEDIA_AUDIO_PARAMS_H_

/* The audio settings of a session (and of the service-wide template) and their conversion
 * into the audio service's records. Each part class fills its record with Copy;
 * CMediaAudioParams::Copy fills a whole tagMMAOPENPARAMS. Copy takes the destination record
 * and the source object (callers pass the object itself); a null destination is ignored
 * silently. Texts go into their arrays by the bounded copy: a text as long as its array or
 * longer leaves the array empty and the other fields are filled as usual. */

#include <stdint.h>

#include <string>

#include "MediaSharedParams.h"
#include "mma_records.h"

/* Every record the media library makes starts from its initial state. */
void InitMMADeviceRecord(tagMMADEVICE *pstDevice);
void InitMMACodecRecord(tagMMACODEC *pstCodec);
void InitMMATransRecord(tagMMATRANS *pstTrans);
void InitMMAVolumeRecord(tagMMAVOLUME *pstVolume);
void InitMMAOpenParamsRecord(tagMMAOPENPARAMS *pstParams);

/* The four device options as the host gives them. */
class CMediaAudioDeviceOption {
public:
    CMediaAudioDeviceOption();

    /* The device option word: 0x10081, 0x4 echo cancellation, 0x8 noise reduction with its
     * mode in bits 8-15, 0x40 gain control, the ALT value from bit 20. */
    uint32_t GetOption() const;

    int32_t m_iOptionAnc; /* noise reduction mode; 0 off */
    int32_t m_iOptionAec;
    int32_t m_iOptionAgc;
    int32_t m_iOptionAlt;
};

/* Device selection (tagMMADEVICE). */
class CMediaAudioDevice {
public:
    CMediaAudioDevice();

    void Copy(tagMMADEVICE *pDest, const CMediaAudioDevice *pSrc) const;

    uint32_t m_uiDeviceMask;
    uint32_t m_uiInDeviceId;
    std::string m_strPlayFile;
    uint32_t m_uiInReserved;
    uint32_t m_uiOutDeviceId;
    std::string m_strRecordFile;
    uint32_t m_uiOutReserved;
    CMediaAudioDeviceOption m_Option; /* packed into m_uiOption by whoever sets options */
    uint32_t m_uiOption;
};

/* The two mute switches of the volume. */
class CMediaAudioCodecOption {
public:
    CMediaAudioCodecOption();

    /* 0x1 microphone muted, 0x10000 speaker muted. */
    uint32_t GetOption() const;

    uint32_t m_uiDvi; /* microphone muted */
    uint32_t m_uiDvo; /* speaker muted */
    uint32_t m_uiMuteParam;
};

/* Volumes, gains and mutes (tagMMAVOLUME). */
class CMediaAudioVolume {
public:
    CMediaAudioVolume();

    void Copy(tagMMAVOLUME *pDest, const CMediaAudioVolume *pSrc) const;

    uint32_t m_uiVolumeMask;
    uint16_t m_usMicVolume;
    uint16_t m_usSpkVolume;
    uint16_t m_usInGain;                 /* tenths; 10 = unity */
    uint16_t m_usOutGain;                /* tenths; 10 = unity */
    CMediaAudioCodecOption m_MuteOption; /* packed into m_uiMuteOption */
    uint32_t m_uiMuteOption;
};

/* One coding direction (tagMMACODEC). */
class CMediaAudioCodec {
public:
    CMediaAudioCodec();

    void Copy(tagMMACODEC *pDest, const CMediaAudioCodec *pSrc) const;

    int32_t m_enCodecType; /* the host's codec type */
    std::string m_strCodecName;
    uint32_t m_uiPt;
    uint32_t m_uiSampleRate; /* kHz */
    uint32_t m_uiBitRate;    /* kbit/s */
    uint32_t m_uiPacketTime; /* ms */
    uint32_t m_bVad;
    uint32_t m_bUse2833;
    uint32_t m_bIsPositiveSeq;
    uint32_t m_ui2833Pt;
    int32_t m_enBrMode;
    uint32_t m_uiCodecParam;
    uint8_t m_bFormatType;
    uint8_t m_bMuxConfigPresent;
    uint8_t m_aucStreamMuxConfig[128];
    uint32_t m_ulStreamMuxConfig;
    uint8_t m_aucConfig2[128];
    uint32_t m_ulConfig2;
    uint32_t m_uiReserved;
    uint32_t m_uiNetFlag; /* the service's net-information flag of this direction */
};

/* The channel's transport (tagMMATRANS). */
class CMediaAudioTrans {
public:
    CMediaAudioTrans();

    void Copy(tagMMATRANS *pDest, const CMediaAudioTrans *pSrc) const;

    uint32_t m_uiReserved;
    CMediaTransAddr m_LocalAddr;
    CMediaTransAddr m_RemoteAddr;
    CMediaTransAddr m_LocalAddr2; /* the local address of the UDP audio relay */
    CMediaTransAddr m_ExtAddr;    /* the relay client's address */
    uint32_t m_bUseLocalAddr2;
    int16_t m_sQos; /* -1 none */
    uint32_t m_uiTransParam2;
    uint32_t m_bSrtp;
    uint32_t m_bSecs;
    uint32_t m_uiReserved2; /* the session's word: SRTP keys given for the channel */
    CMediaSrtpInfo m_SrtpInfo;
    CMediaSecsInfo m_SecsInfo;
};

/* The real-time figures of the session's audio, kept by the session: words b0 to b16 taken
 * from the audio service's net information, b6 and b13 the MOS (a float's bits). */
class CMediaAudioRTInfo {
public:
    CMediaAudioRTInfo();

    uint32_t m_auiValue[17];
};

/* The whole audio setting of a session. */
class CMediaAudioParams {
public:
    CMediaAudioParams();

    /* Fills a tagMMAOPENPARAMS that the caller prepared in its initial state: the scalar
     * fields, then the encoder, the decoder, the device, the transport and the volume. */
    void Copy(tagMMAOPENPARAMS *pDest, const CMediaAudioParams *pSrc) const;

    uint32_t m_uiReserved1; /* coder-state word A, written 1 or 0 by the start and stop paths */
    uint32_t m_uiReserved2; /* coder-state word B */
    uint32_t m_bEncoderOpen;
    uint32_t m_bDecoderOpen;
    uint32_t m_bSrtpSendEnabled;
    uint32_t m_bSrtpRecvEnabled;
    CMediaAudioDevice m_Device;
    CMediaAudioCodec m_Encoder;
    CMediaAudioCodec m_Decoder;
    CMediaAudioTrans m_Trans;
    CMediaAudioVolume m_Volume;
    CMediaAudioRTInfo m_RTInfo;
    void *m_hPreOpenMma;
    void *m_hPreOpenMmaAlt;
    MMA_PFN_CALLBACK m_pfnCallback;
    void *m_pUserData;
    uint32_t m_uiCallId;
    uint32_t m_uiPreOpenParam;
    uint32_t m_uiReserved3; /* the session's modify mask: bit 0 the remote address changed; the
                               update paths read and clear it, an open that reaches the far
                               end clears bit 0 */
    uint32_t m_uiNetAteSwitch;
    uint8_t m_ucRedundancyPT; /* 255 none */
    uint32_t m_uiRedundantLevel;
    uint32_t m_bChannelOpened;
    uint32_t m_uiTunnelA;
    uint32_t m_uiTunnelB;
    uint32_t m_uiRtpTimeStampFormat;
    uint32_t m_uiKeepAlivePeriod;
    int32_t m_iMaxCodecBitrate;
    int32_t m_iMinCodecBitrate;
    int32_t m_iMaxIPBitrate;
    int32_t m_iMaxFramerate;
    int32_t m_iMinFramerate;
    int32_t m_iRedDepth;
    int32_t m_iMaxRedDepth;
    int32_t m_iEnableThreshold;
    int32_t m_iLongSolvePercent;
    uint32_t m_uiSsrcSendStart; /* the session sets the range from the stream parameters */
    uint32_t m_uiSsrcSendEnd;
    /* G.729's VAD/DTX as the host gave it with MEDIA_SetAudioCaps (0 off, 1 on); -1 until it
     * gives one, when the codec type decides (G729 on, G729A off). */
    int32_t m_iHostVad;
};

/* Declared with their constructors; nothing fills them. */
class CMediaAudioDevices {
public:
    CMediaAudioDevices();

    uint16_t m_usValue;
    uint32_t m_uiValue1;
    uint32_t m_uiValue2;
    uint32_t m_uiValue3;
};

class CMediaAudioCodecs {
public:
    CMediaAudioCodecs();

    uint16_t m_usValue;
    uint32_t m_uiValue1;
    uint32_t m_uiValue2;
    uint32_t m_uiValue3;
};

#endif
