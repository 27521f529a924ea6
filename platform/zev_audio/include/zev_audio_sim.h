/* Test control of the audio engine: what the engine stored and counted, notifications that stand
 * for device events, injected failures, and a hand-driven clock.
 *
 * Not part of the engine interface that the media layer uses.
 */
#ifndef ZEV_AUDIO_SIM_H
#define ZEV_AUDIO_SIM_H

#include <stdint.h>

#include "zev_audio.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Engine-wide settings and counters. */
typedef struct ZEV_SIM_ENGINE_STATE {
    int32_t iInitialised;
    int32_t iLogStatus;
    int32_t iLogLevel;
    uint32_t uiLogSizeBytes;
    _ZEV_SAMPLE_TRACE_STRU stTrace;
    uint64_t ulTicks;          /* engine ticks since ZEV_Init */
    uint64_t ulMicSamples;     /* microphone samples read */
    uint64_t ulSpeakerSamples; /* samples written to the speaker */
    uint32_t uiNotifications;  /* notifications delivered */
    int32_t iNrMode;
    int32_t iEcMode;
    int32_t iAgcMode;
    int32_t iHowlingType;
    int32_t iHowlingCheck;
    int32_t iDownNr;
    int32_t iRoute;
    int32_t iRouteManager;
    uint32_t uiOpenSlesMode;
    float fMicScale;
    float fSpeakerScale;
    uint32_t uiSpeakerVolume;
    int32_t iMicRecording;
    uint32_t uiPlaysActive;
    uint32_t uiHookCalls;   /* calls into the chip hooks */
    uint32_t uiHookRefused; /* packets dropped by a hook */
    int32_t iEncryptHooked; /* 1 while a data-encrypt hook is registered */
    int32_t iDecryptHooked; /* 1 while a data-decrypt hook is registered */
} ZEV_SIM_ENGINE_STATE;

/* What one channel stored and counted. */
typedef struct ZEV_SIM_CHANNEL_STATE {
    int32_t iExists;
    int32_t iSending;
    int32_t iListening;
    int32_t iPlaying;
    int32_t iRtcpEnabled;
    int32_t iDtmfPayloadType; /* -1 not set */
    int32_t iRedundancyPayloadType;
    _ZEV_NETATE_PARAMS_STRU stNetAte;
    int32_t iTimeStampFormat;
    int32_t iAmrEncFormat;
    int32_t iAmrDecFormat;
    int32_t iJitterMode;
    _ZEV_JITTER_BUF_PARAMS_STRU stJitter;
    _ZEV_CODEC_PARAMS_STRU stSendCodec;
    _ZEV_ENCODE_MODE_STRU stSendMode;
    _ZEV_CODEC_PARAMS_STRU stRecvCodec;
    uint32_t uiSendClockRate; /* RTP clock of the send codec */
    uint32_t uiSsrc;
    float fInputScale;
    float fOutputScale;
    int32_t iMuted;
    uint32_t uiConferenceStatus;
    int32_t iSrtpSend;
    int32_t iSrtpRecv;
    int32_t iSendMkiLen;
    int32_t iRecvMkiLen;
    int32_t iRecording;
    int32_t iRecordPaused;
    int32_t iRemotePlay;
    int32_t iRecordMode; /* mode of the running recording; -1 none */
    /* Packets dropped because SRTP was asked for and the direction has no session (its enable
     * failed); never sent or taken in clear. */
    uint32_t uiSrtpSendBlocked;
    uint32_t uiSrtpRecvBlocked;
} ZEV_SIM_CHANNEL_STATE;

/* The arguments of a play to the speaker as the engine took them. */
typedef struct ZEV_SIM_PLAY_STATE {
    int32_t iCall; /* 1 ZEV_PlayPCM, 2 ZEV_PlayPCM_EX; 0 no play since ZEV_Init */
    int32_t iIndex;
    int32_t iLoop;
    int32_t iFormat;
    float fScale;
} ZEV_SIM_PLAY_STATE;

ZEV_AUDIO_API int32_t ZevAudioSim_GetEngineState(ZEV_SIM_ENGINE_STATE *pstState);
/* The last play to the speaker started since ZEV_Init. */
ZEV_AUDIO_API int32_t ZevAudioSim_GetLastPlay(ZEV_SIM_PLAY_STATE *pstPlay);
/* A copy of the start record that the last ZEV_Init was given (all zero before the first). */
ZEV_AUDIO_API int32_t ZevAudioSim_GetInitRecord(_ZEV_INITPARAMS_STRU *pstParams);
ZEV_AUDIO_API int32_t ZevAudioSim_GetChannelState(int32_t iChannel,
                                                  ZEV_SIM_CHANNEL_STATE *pstState);

/* Queues notification uiType with a copy of iLength bytes of pData (at most 256); the engine
 * thread delivers it. */
ZEV_AUDIO_API int32_t ZevAudioSim_RaiseNotify(uint32_t uiType, const void *pData, int32_t iLength);

/* The next call of the named engine function (for example "ZEV_StartSend") does nothing and
 * returns iCode, which also becomes the caller's last error. An empty name clears every armed
 * failure. */
ZEV_AUDIO_API int32_t ZevAudioSim_FailNext(const char *pszFunction, int32_t iCode);

/* The next call of the named engine function waits at its entry, before it does anything,
 * until ZevAudioSim_ReleaseHeld (at most 10 s); an empty name disarms. ZevAudioSim_Held answers
 * 1 while a call waits there. One hold at a time. */
ZEV_AUDIO_API int32_t ZevAudioSim_HoldNext(const char *pszFunction);
ZEV_AUDIO_API int32_t ZevAudioSim_Held(void);
ZEV_AUDIO_API int32_t ZevAudioSim_ReleaseHeld(void);

/* Clock: with iManual 1 (set before ZEV_Init) the engine starts no thread and ticks only in
 * ZevAudioSim_Step, on the caller's thread; 0 restores the 10 ms engine thread. */
ZEV_AUDIO_API int32_t ZevAudioSim_SetManualClock(int32_t iManual);
ZEV_AUDIO_API int32_t ZevAudioSim_Step(int32_t iTicks);
/* With the manual clock: iMs pass with no tick, as when the process is held off the processor
 * (SIGSTOP, a loaded machine) or a tick takes that long. The ticks of ZevAudioSim_Step whose
 * deadlines (10 ms apart) lie behind the clock then run one after another without moving it, as
 * the engine thread catches up on its missed deadlines; each runs at the present. A packet taken
 * meanwhile is stamped with the present too, not with the time of the last tick. */
ZEV_AUDIO_API int32_t ZevAudioSim_Stall(int32_t iMs);
/* Blocks until the engine thread has run iTicks more ticks, at most iTimeoutMs; 0 when it did. */
ZEV_AUDIO_API int32_t ZevAudioSim_WaitTicks(int32_t iTicks, int32_t iTimeoutMs);

/* The sequence number of the channel's next RTP packet (to cross the 65535 to 0 wrap). */
ZEV_AUDIO_API int32_t ZevAudioSim_SetSendSequence(int32_t iChannel, uint16_t usSeq);

/* With iHold 1 the threads of plays and recordings wait before each open, read and write of
 * their files, as on a mount that does not answer; 0 lets them go on. */
ZEV_AUDIO_API int32_t ZevAudioSim_HoldFiles(int32_t iHold);
/* How many threads of plays and recordings wait at the hold now. */
ZEV_AUDIO_API int32_t ZevAudioSim_FilesHeld(void);
/* Blocks until no thread of a play or a recording runs any more (an abandoned start's
 * included), at most iTimeoutMs: 0 when none runs, ZEV_ERR_STATE when one still does. */
ZEV_AUDIO_API int32_t ZevAudioSim_WaitFileThreads(int32_t iTimeoutMs);
/* With iHold 1 the threads of the engine's own files (the speaker and the taps) wait before
 * each open and write of their files, as on a mount that does not answer; 0 lets them go on. */
ZEV_AUDIO_API int32_t ZevAudioSim_HoldDeviceFiles(int32_t iHold);
/* How many threads of the engine's own files wait at the hold now. */
ZEV_AUDIO_API int32_t ZevAudioSim_DeviceFilesHeld(void);

/* Input and output levels that ZEV_GetInputLevel and ZEV_GetOutputLevel report instead of the
 * measured ones; -1 returns to measuring. */
ZEV_AUDIO_API int32_t ZevAudioSim_SetLevels(int32_t iInput, int32_t iOutput);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ZEV_AUDIO_SIM_H */
