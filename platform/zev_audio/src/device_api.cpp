// SRTP, recording, file play and DTMF functions of a channel or of the engine.
#include <string>

#include "api_call.h"

namespace zev {
namespace {

int32_t EnableSrtp(const char *name, int32_t iChannel, const ZEV_SRTP_SETTING_STRU *pstSetting,
                   bool send)
{
    if (pstSetting == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return ChannelCall(name, iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        int32_t rc = (send ? ch.srtpSend : ch.srtpRecv).Enable(*pstSetting, NowUs(e));
        TapEvent(e, ch, send ? "srtp_send" : "srtp_receive", "\"result\":" + std::to_string(rc));
        KeepKeystreamNew(e, ch);
        return rc;
    });
}

int32_t SendMki(const char *name, int32_t iChannel, const ZEV_SRTP_MKI_STRU *pstMki)
{
    return ChannelCall(name, iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        const int32_t rc =
            pstMki != nullptr ? ch.srtpSend.EnableMki(*pstMki) : ch.srtpSend.DisableMki();
        KeepKeystreamNew(e, ch);
        return rc;
    });
}

int32_t Mode(int32_t mode)
{
    return mode >= 0 && mode <= 2 ? ZEV_OK : ZEV_ERR_BAD_VALUE;
}

// Opens a play file outside the engine's lock, on the file's own thread: its header, and the
// whole of a short file or the first block of a long one, is all that is read now.
std::unique_ptr<FilePlay> OpenPlay(const _ZEV_FILE_PARAMS_STRU *pstFile, int32_t iLoop,
                                   int32_t iFormat, float fScale, int32_t *piResult)
{
    auto play = std::make_unique<FilePlay>();
    *piResult = LoadPlay(pstFile, iFormat, fScale, iLoop, play.get());
    return play;
}

int32_t StartPlay(const char *name, int32_t iCall, int32_t *piPlayIndex,
                  const _ZEV_FILE_PARAMS_STRU *pstFile, int32_t iLoop, int32_t iFormat,
                  float fScale)
{
    int32_t loaded = ZEV_OK;
    std::unique_ptr<FilePlay> play = OpenPlay(pstFile, iLoop, iFormat, fScale, &loaded);
    return EngineCall(name, [&](Engine &e) -> int32_t {
        if (loaded != ZEV_OK) {
            return loaded;
        }
        // Play indexes start at 1: the audio service writes 0 into a stopped handle.
        if (e.iNextPlay <= 0) {
            e.iNextPlay = 1;
        }
        play->iIndex = e.iNextPlay++;
        *piPlayIndex = play->iIndex;
        e.stLastPlay = {iCall, play->iIndex, iLoop, iFormat, fScale};
        e.plays[play->iIndex] = std::move(play);
        return ZEV_OK;
    });
}

// Hands a recording whose file has opened to the engine, under its lock. A recording the engine
// then refuses (its channel went meanwhile, the engine stopped) removes the file its start made
// and leaves a file that was there as it was; one it takes starts its file (under the lock: a
// stop on another thread may end the recording as soon as it is released).
template <typename F>
int32_t InstallRecorder(std::unique_ptr<Recorder> *pRec, F install)
{
    Engine &e = E();
    RecordFile *file = (*pRec)->file.get();
    int32_t rc = ZEV_OK;
    {
        std::lock_guard<std::mutex> lock(e.mu);
        rc = e.bInitialised ? install(e) : ZEV_ERR_NOT_INIT;
        if (rc == ZEV_OK && file != nullptr) {
            file->Start();
        }
    }
    if (rc != ZEV_OK && *pRec && (*pRec)->file) {
        (*pRec)->file->Abandon();
    }
    return rc == ZEV_OK ? Ok() : Fail(rc);
}

}  // namespace
}  // namespace zev

using namespace zev;

extern "C" {

// ---- SRTP ----

int32_t ZEV_EnableSRTPSend(int32_t iChannel, const ZEV_SRTP_SETTING_STRU *pstSetting)
{
    return EnableSrtp("ZEV_EnableSRTPSend", iChannel, pstSetting, true);
}

int32_t ZEV_EnableSRTPReceive(int32_t iChannel, const ZEV_SRTP_SETTING_STRU *pstSetting)
{
    return EnableSrtp("ZEV_EnableSRTPReceive", iChannel, pstSetting, false);
}

int32_t ZEV_EnableSRTPSendMKI(int32_t iChannel, const ZEV_SRTP_MKI_STRU *pstMki)
{
    if (pstMki == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return SendMki("ZEV_EnableSRTPSendMKI", iChannel, pstMki);
}

int32_t ZEV_EnableSRTPRecvMKI(int32_t iChannel, const ZEV_SRTP_MKI_STRU *pstMki)
{
    if (pstMki == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return ChannelCall("ZEV_EnableSRTPRecvMKI", iChannel, [&](Engine &, Channel &ch) -> int32_t {
        return ch.srtpRecv.EnableMki(*pstMki);
    });
}

int32_t ZEV_DisableSRTPSend(int32_t iChannel)
{
    return ChannelCall("ZEV_DisableSRTPSend", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        ch.srtpSend.Close(NowUs(e));
        return ZEV_OK;
    });
}

int32_t ZEV_DisableSRTPReceive(int32_t iChannel)
{
    return ChannelCall("ZEV_DisableSRTPReceive", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        ch.srtpRecv.Close(NowUs(e));
        return ZEV_OK;
    });
}

int32_t ZEV_DisableSRTPSendMKI(int32_t iChannel)
{
    return SendMki("ZEV_DisableSRTPSendMKI", iChannel, nullptr);
}

int32_t ZEV_DisableSRTPRecvMKI(int32_t iChannel)
{
    return ChannelCall("ZEV_DisableSRTPRecvMKI", iChannel,
                       [&](Engine &, Channel &ch) -> int32_t { return ch.srtpRecv.DisableMki(); });
}

// ---- Recording ----

int32_t ZEV_StartRecording(int32_t iChannel, const _ZEV_FILE_PARAMS_STRU *pstFile,
                           const _ZEV_CODEC_PARAMS_STRU *pstCodec, int32_t iMode)
{
    if (pstFile == nullptr || pstCodec == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    if (Mode(iMode) != ZEV_OK) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    // A channel that is not there gets no file.
    int32_t rc = ChannelCall("ZEV_StartRecording", iChannel,
                             [](Engine &, Channel &) -> int32_t { return ZEV_OK; });
    if (rc != ZEV_OK) {
        return rc;
    }
    auto rec = std::make_unique<Recorder>();
    rec->iMode = iMode;
    rc = OpenRecorder(pstFile, pstCodec, rec.get());
    if (rc != ZEV_OK) {
        return Fail(rc);
    }
    return InstallRecorder(&rec, [&](Engine &e) -> int32_t {
        Channel *ch = FindChannel(e, iChannel);
        if (ch == nullptr) {
            return ZEV_ERR_BAD_CHANNEL;  // deleted while its file opened
        }
        rec->iChannel = ch->id;
        ch->recorder = std::move(rec);
        TapEvent(e, *ch, "record_start", "\"mode\":" + std::to_string(iMode));
        return ZEV_OK;
    });
}

int32_t ZEV_StopRecording(int32_t iChannel)
{
    std::unique_ptr<Recorder> rec;
    int32_t rc = ChannelCall("ZEV_StopRecording", iChannel, [&](Engine &, Channel &ch) -> int32_t {
        if (!ch.recorder) {
            return ZEV_ERR_STATE;
        }
        rec = std::move(ch.recorder);
        return ZEV_OK;
    });
    if (rc != ZEV_OK) {
        return rc;
    }
    rc = CloseRecorder(rec.get());
    {
        Engine &e = E();
        std::lock_guard<std::mutex> lock(e.mu);
        Channel *ch = e.bInitialised ? FindChannel(e, iChannel) : nullptr;
        if (ch != nullptr) {
            TapEvent(e, *ch, "record_stop", "\"result\":" + std::to_string(rc));
        }
    }
    return rc == ZEV_OK ? Ok() : Fail(rc);
}

int32_t ZEV_PauseRecording(int32_t iChannel, uint32_t uiPause)
{
    return ChannelCall("ZEV_PauseRecording", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        if (!ch.recorder) {
            return ZEV_ERR_STATE;
        }
        ch.recorder->bPaused = uiPause != 0;
        TapEvent(e, ch, uiPause != 0 ? "record_pause" : "record_resume");
        return ZEV_OK;
    });
}

int32_t ZEV_StartRecordingMicrophone(const _ZEV_FILE_PARAMS_STRU *pstFile,
                                     const _ZEV_CODEC_PARAMS_STRU *pstCodec)
{
    if (pstFile == nullptr || pstCodec == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    int32_t rc = EngineCall("ZEV_StartRecordingMicrophone", [](Engine &) { return ZEV_OK; });
    if (rc != ZEV_OK) {
        return rc;
    }
    auto rec = std::make_unique<Recorder>();
    rec->iMode = 0;
    rc = OpenRecorder(pstFile, pstCodec, rec.get());
    if (rc != ZEV_OK) {
        return Fail(rc);
    }
    return InstallRecorder(&rec, [&](Engine &e) -> int32_t {
        e.micRecorder = std::move(rec);
        return ZEV_OK;
    });
}

int32_t ZEV_StopRecordingMicrophone(void)
{
    std::unique_ptr<Recorder> rec;
    int32_t rc = EngineCall("ZEV_StopRecordingMicrophone", [&](Engine &e) -> int32_t {
        if (!e.micRecorder) {
            return ZEV_ERR_STATE;
        }
        rec = std::move(e.micRecorder);
        return ZEV_OK;
    });
    if (rc != ZEV_OK) {
        return rc;
    }
    rc = CloseRecorder(rec.get());
    return rc == ZEV_OK ? Ok() : Fail(rc);
}

// ---- File play ----

int32_t ZEV_PlayPCM(int32_t *piPlayIndex, const _ZEV_FILE_PARAMS_STRU *pstFile, int32_t iLoop,
                    int32_t iFormat, float fScale)
{
    if (piPlayIndex == nullptr || pstFile == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return StartPlay("ZEV_PlayPCM", 1, piPlayIndex, pstFile, iLoop, iFormat, fScale);
}

int32_t ZEV_PlayPCM_EX(int32_t *piPlayIndex, const _ZEV_FILE_PARAMS_STRU *pstFile, int32_t iLoop,
                       int32_t iFormat, int32_t iReserved, float fScale)
{
    (void)iReserved;
    if (piPlayIndex == nullptr || pstFile == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    return StartPlay("ZEV_PlayPCM_EX", 2, piPlayIndex, pstFile, iLoop, iFormat, fScale);
}

int32_t ZEV_PlayPCMToRemote(int32_t iChannel, const _ZEV_FILE_PARAMS_STRU *pstFile, int32_t iLoop,
                            int32_t iReserved, int32_t iFormat, float fScale)
{
    (void)iReserved;
    if (pstFile == nullptr) {
        return Fail(ZEV_ERR_NULL_ARG);
    }
    int32_t loaded = ZEV_OK;
    std::unique_ptr<FilePlay> play = OpenPlay(pstFile, iLoop, iFormat, fScale, &loaded);
    return ChannelCall("ZEV_PlayPCMToRemote", iChannel, [&](Engine &e, Channel &ch) -> int32_t {
        if (loaded != ZEV_OK) {
            return loaded;
        }
        play->iChannel = ch.id;
        ch.remotePlay = std::move(play);
        TapEvent(e, ch, "play_to_remote");
        return ZEV_OK;
    });
}

int32_t ZEV_StopPlayingFile(int32_t iPlayIndex)
{
    return EngineCall("ZEV_StopPlayingFile", [&](Engine &e) -> int32_t {
        return e.plays.erase(iPlayIndex) == 1 ? ZEV_OK : ZEV_ERR_BAD_VALUE;
    });
}

int32_t ZEV_StopPlayingFileToRemote(int32_t iChannel)
{
    return ChannelCall("ZEV_StopPlayingFileToRemote", iChannel,
                       [&](Engine &, Channel &ch) -> int32_t {
                           if (!ch.remotePlay) {
                               return ZEV_ERR_STATE;
                           }
                           ch.remotePlay.reset();
                           return ZEV_OK;
                       });
}

// ---- DTMF ----

int32_t ZEV_SendDTMF(int32_t iChannel, int32_t iDigit, int32_t iOutBand)
{
    int32_t event = DtmfEventOf(iDigit);
    if (event < 0) {
        return Fail(ZEV_ERR_BAD_VALUE);
    }
    return ChannelCall("ZEV_SendDTMF", iChannel, [&](Engine &, Channel &ch) -> int32_t {
        if (!ch.bSending || (iOutBand != 0 && ch.iDtmfPt < 0)) {
            return ZEV_ERR_STATE;
        }
        if (ch.dtmf.queue.size() >= 64) {
            return ZEV_ERR_NO_RESOURCE;
        }
        ch.dtmf.queue.push_back({event, iOutBand != 0});
        return ZEV_OK;
    });
}

}  // extern "C"
