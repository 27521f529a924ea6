// The statistics thread of a video stream: once a second it gathers the engine's statistics of
// the stream's SVC slots and reports them through the instance callback (events 34, 14 and 13)
// and, while dot-data collection is on, hands the dot-data of every period over (event 38).
//
// Slot i pairs the send side of up stream i (slots 0 to 3) with the receive side of down stream
// i. A cycle reads the stream handles and calls the engine under the locks their writers hold;
// the events are raised after they are released.

#include <cstddef>
#include <cstring>
#include <memory>

#include "mmv_capture.h"
#include "mmv_downstream.h"
#include "mmv_inspect.h"
#include "mmv_service.h"
#include "mmv_stream.h"

// The media session reads event 34 at these offsets.
static_assert(offsetof(tagMMVSVCRTENTRY, acSendProfile) == 32, "acSendProfile");
static_assert(offsetof(tagMMVSVCRTENTRY, uiSendLost) == 52, "uiSendLost");
static_assert(offsetof(tagMMVSVCRTENTRY, usSendProfileId) == 68, "usSendProfileId");
static_assert(offsetof(tagMMVSVCRTENTRY, acRecvProfile) == 102, "acRecvProfile");
static_assert(offsetof(tagMMVSVCRTENTRY, uiRecvLost) == 128, "uiRecvLost");
static_assert(offsetof(tagMMVSVCRTENTRY, usRecvProfileId) == 140, "usRecvProfileId");
static_assert(offsetof(tagMMVSVCRTENTRY, uiReserved2) == 192, "uiReserved2");
static_assert(offsetof(tagMMVDOTDOWNSTREAM, uiRecvStat7) == 264, "uiRecvStat7");
static_assert(offsetof(tagMMVDOTDOWNSTREAM, uiRecvStat10) == 272, "uiRecvStat10");

namespace {

constexpr int kInspectTickMs = 10;
constexpr uint32_t kInspectCycleTicks = 100;  // about once a second
constexpr uint16_t kSendProfileId = 66;
constexpr uint32_t kDefaultProfile = 66;
constexpr uint32_t kKbps = 1000;

struct FrameSizeName {
    uint32_t uiWidth;
    uint32_t uiHeight;
    const char *pcName;
};

// Searched in this order; the first row whose width and height both match names the size.
constexpr FrameSizeName kFrameSizeNames[] = {
    {128, 96, "SQIF"},     {176, 144, "QCIF"},    {352, 288, "CIF"},     {704, 576, "4CIF"},
    {1408, 1152, "16CIF"}, {160, 120, "QQVGA"},   {320, 240, "QVGA"},    {640, 480, "VGA"},
    {1280, 720, "720P"},   {1280, 960, "4VGA"},   {1920, 1088, "1080P"}, {2560, 1920, "16VGA"},
    {480, 360, "360P"},    {1920, 1080, "1080P"}, {160, 96, "160*96"},   {320, 180, "320*180"},
    {640, 368, "640*368"}, {480, 270, "480*270"}, {800, 450, "800*450"}, {512, 288, "512*288"},
    {768, 432, "768*432"}, {960, 544, "960*544"},
};

// Network quality levels by receive loss in percent: the first row whose bound is not below
// the loss gives the level. A loss above 75 % reads as level 3, not 0: hosts rely on that
// value as it stands.
struct LossLevel {
    uint32_t uiMaxLoss;
    uint32_t uiLevel;
};
constexpr LossLevel kLossLevels[] = {{2, 5}, {8, 4}, {15, 3}, {25, 2}, {50, 1}, {75, 0}};
constexpr uint32_t kLevelAboveAllRows = 3;

// The working records of the thread, too large for its stack together.
struct InspectWork {
    tagMMVSVCRTPARAM stRt;
    tagMMVDOTDATAREPORT stCycle;
    tagMMVDOTDATAREPORT stPeriod;
};

template <typename T>
T Truncated(float f)
{
    return f > 0.0f ? static_cast<T>(f) : static_cast<T>(0);
}

void RecvProfileName(ZEV_V_HANDLE hDecoder, char *pcOut)
{
    uint32_t profile = kDefaultProfile;
    if (ZEV_V_Decoder_GetVideoProfileInfo(hDecoder, &profile) == ZEV_V_OK) {
        MMVGetProfileStr(profile, pcOut);
    }
}

void FillSendSide(const tagMMVINSTANCE *pstMmv, const tagMMVUPSTREAM &up, tagMMVSVCRTENTRY *pstE)
{
    if (up.bEncStart != 0) {
        ZEV_V_ENCODER_STAT st;
        memset(&st, 0, sizeof(st));
        int32_t ret = ZEV_V_Encoder_GetStatistics(up.hEncChannel, &st);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Encoder_GetStatistics:ret(%d)", ret);
        } else {
            pstE->uiSendWidth = st.uiWidth;
            pstE->uiSendHeight = st.uiHeight;
            pstE->uiSendFramerate = st.uiFrameRate;
            pstE->uiSendBitrate = st.uiBitRate * kKbps;
            MmvFrameSizeName(st.uiWidth, st.uiHeight, pstE->acSendFramesize);
        }
        MMVGetProfileStr(pstMmv->uiProfile, pstE->acSendProfile);
        pstE->usSendProfileId = kSendProfileId;
    }
    if (up.bDecStart != 0) {
        ZEV_V_DECODER_SEND_STAT st;
        memset(&st, 0, sizeof(st));
        int32_t ret = ZEV_V_Decoder_GetSendStatistics(up.hDecChannel, &st);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Decoder_GetSendStatistics:%d", ret);
        } else {
            pstE->uiSendLost = Truncated<uint32_t>(st.fLossRate);
            pstE->uiSendDelay = st.uiDelay;
            pstE->uiSendJitter = st.uiJitter;
        }
        RecvProfileName(up.hDecChannel, pstE->acRecvProfile);
    }
}

void FillRecvSide(const tagMMVDOWNSTREAM &down, tagMMVSVCRTENTRY *pstE)
{
    pstE->uiSsrc = down.uiSsrc;
    if (down.bDecStart == 0) {
        return;
    }
    ZEV_V_DECODER_RECV_STAT st;
    memset(&st, 0, sizeof(st));
    int32_t ret = ZEV_V_Decoder_GetRecvStatistics(down.hDecChannel, &st);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Decoder_GetRecvStatistics:ret(%d)", ret);
    } else {
        pstE->uiRecvWidth = st.uiWidth;
        pstE->uiRecvHeight = st.uiHeight;
        pstE->uiRecvFramerate = Truncated<uint32_t>(st.fFrameRate);
        pstE->uiRecvBitrate = st.uiBitRate * kKbps;
        pstE->uiRecvLost = Truncated<uint32_t>(st.fLossRate);
        pstE->uiRecvDelay = st.uiDelay;
        pstE->uiRecvJitter = st.uiJitter;
        MmvFrameSizeName(st.uiWidth, st.uiHeight, pstE->acRecvFramesize);
    }
    ZEV_V_DECODER_CHR_STAT chr;
    memset(&chr, 0, sizeof(chr));
    ret = ZEV_V_Decoder_GetChrStatistics(down.hDecChannel, &chr);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Decoder_GetChrStatistics:ret(%d)", ret);
    } else {
        pstE->aullChr[1] = chr.ullBytes;
        pstE->aullChr[2] = chr.ullFrameBytes;
    }
}

void FillDotUp(const tagMMVUPSTREAM &up, uint32_t uiIndex, tagMMVDOTUPSTREAM *pstE)
{
    pstE->uiSsrc = up.uiSsrc;
    pstE->uiSendRoc = up.uiSendRoc;
    int32_t ret = ZEV_V_Encoder_GetChrStatistics(
        up.hEncChannel, reinterpret_cast<ZEV_V_ENCODER_CHR_STAT *>(pstE->auiEncChr));
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_GetChrStatistics:ret(%d)", ret);
    }
    ZEV_V_ENCODER_STAT enc;
    memset(&enc, 0, sizeof(enc));
    ret = ZEV_V_Encoder_GetStatistics(up.hEncChannel, &enc);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Encoder_GetStatistics:ret(%d)", ret);
    }
    ZEV_V_DECODER_SEND_STAT snd;
    memset(&snd, 0, sizeof(snd));
    bool sendTaken = false;
    if (up.bDecStart == 0) {
        MMV_LOG_DBG("bDecStart not started, svcIndex:%u", uiIndex);
    } else {
        ret = ZEV_V_Decoder_GetSendStatistics(up.hDecChannel, &snd);
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>ZEV_V_Decoder_GetSendStatistics:ret(%d)", ret);
        } else {
            sendTaken = true;
        }
    }
    if (!sendTaken) {
        MMV_LOG_DBG("GetEncoderSendLostRate:ret(%d)", 1);
    }
    pstE->usSendLost = Truncated<uint16_t>(snd.fLossRate);
    pstE->uiSendStat2 = snd.uiCumulativeLost;
    pstE->uiSendStat3 = snd.uiHighestSeq;
    pstE->uiSendJitter = snd.uiJitter;
    pstE->iSendDelay = static_cast<int32_t>(snd.uiDelay);
    pstE->usSendStat6 = static_cast<uint16_t>(snd.uiTmmbrKbps);
    pstE->uiSendFrameRate = enc.uiFrameRate;
    pstE->uiEncStat5 = enc.uiFrames;
    pstE->uiEncStat6 = enc.uiKeyFrames;
    pstE->uiEncBitRate = enc.uiBitRate;
    pstE->ausEncStat8[0] = Truncated<uint16_t>(enc.fTargetBitRate);
    pstE->ausEncStat8[1] = Truncated<uint16_t>(enc.fAverageFrameBytes);
    pstE->ausEncStat8[2] = Truncated<uint16_t>(enc.fEncodeMs);
}

void FillDotDown(const tagMMVDOWNSTREAM &down, tagMMVDOTDOWNSTREAM *pstE)
{
    pstE->uiSsrc = down.uiSsrc;
    pstE->uiRecvRoc = down.uiRecvRoc;
    int32_t ret = ZEV_V_Decoder_GetChrStatistics(
        down.hDecChannel, reinterpret_cast<ZEV_V_DECODER_CHR_STAT *>(pstE->auiDecChr));
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Decoder_GetChrStatistics:ret(%d)", ret);
    }
    ZEV_V_DECODER_RECV_STAT st;
    memset(&st, 0, sizeof(st));
    ret = ZEV_V_Decoder_GetRecvStatistics(down.hDecChannel, &st);
    if (ret != ZEV_V_OK) {
        MMV_ZEV_ERR("err>ZEV_V_Decoder_GetRecvStatistics:ret(%d)", ret);
    }
    pstE->usRecvFrameRate = Truncated<uint16_t>(st.fFrameRate);
    pstE->usRecvFrameRate2 = pstE->usRecvFrameRate;
    pstE->uiRecvBitRate = st.uiBitRate;
    pstE->uiRecvStat7 = st.uiFrames;
    pstE->usRecvLost = Truncated<uint16_t>(st.fLossRate);
    pstE->usRecvStat9 = Truncated<uint16_t>(st.fAverageFrames);
    pstE->uiRecvStat10 = st.uiLostPackets;
    pstE->uiRecvDelay = st.uiDelay;
}

// The dot-data of one cycle into pstCycle (cleared first).
void GatherDotData(const tagMMVINSTANCE *pstMmv, tagMMVDOTDATAREPORT *pstCycle)
{
    memset(pstCycle, 0, sizeof(*pstCycle));
    // The capture bit changes under g_hSvcHanderLock, held here: while it is set the capture is
    // neither stopped nor deleted.
    if (MmvFlagGet(&pstMmv->ulChannelStarted) & MMV_SWITCH_CAPTURE) {
        int32_t ret = ZEV_V_Capture_GetChrStatistics(
            pstMmv->hCapture, reinterpret_cast<ZEV_V_CAPTURE_CHR_STAT *>(pstCycle->auiCaptureChr));
        if (ret != ZEV_V_OK) {
            MMV_ZEV_ERR("err>>ZEV_V_Capture_GetChrStatistics:ret(%d)", ret);
        }
    }
    pstCycle->uiUpStreamNum = pstMmv->uiUpStreamNum;
    uint32_t n = 0;
    for (uint32_t k = 0; k < MMV_MAX_SVC_UP_STREAM_NUM; k++) {
        const tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[k];
        if (up.bEncStart != 0) {
            FillDotUp(up, k, &pstCycle->astUpStream[n++]);
        }
    }
    pstCycle->uiDownStreamNum = pstMmv->uiDownStreamNum;
    n = 0;
    for (uint32_t i = 0; i < MMV_SVC_DOWN_STREAM_NUM; i++) {
        const tagMMVDOWNSTREAM &down = pstMmv->astSvcDownStream[i];
        if (down.bDecStart != 0) {
            FillDotDown(down, &pstCycle->astDownStream[n++]);
        }
    }
}

void GatherRealTime(const tagMMVINSTANCE *pstMmv, tagMMVSVCRTPARAM *pstRt)
{
    memset(pstRt, 0, sizeof(*pstRt));
    for (uint32_t i = 0; i < MMV_SVC_DOWN_STREAM_NUM; i++) {
        tagMMVSVCRTENTRY &e = pstRt->astEntry[i];
        if (i < MMV_MAX_SVC_UP_STREAM_NUM) {
            FillSendSide(pstMmv, pstMmv->astSvcUpStream[i], &e);
        }
        FillRecvSide(pstMmv->astSvcDownStream[i], &e);
    }
}

}  // namespace

void MmvFrameSizeName(uint32_t uiWidth, uint32_t uiHeight, char *pcText)
{
    for (const FrameSizeName &row : kFrameSizeNames) {
        if (row.uiWidth == uiWidth && row.uiHeight == uiHeight) {
            strncpy(pcText, row.pcName, MMV_FRAME_SIZE_NAME_LEN);
            return;
        }
    }
    if (VideoGetFrameSize(uiWidth, uiHeight, pcText) == 0) {
        pcText[0] = '\0';
    }
}

uint32_t MmvNetQualityLevel(uint32_t uiLossPercent)
{
    for (const LossLevel &row : kLossLevels) {
        if (uiLossPercent <= row.uiMaxLoss) {
            return row.uiLevel;
        }
    }
    return kLevelAboveAllRows;
}

void *VideoInspectThread(void *pvMmv)
{
    OSAK_PthreadSetName("VideoInspectThread");
    auto *pstMmv = static_cast<tagMMVINSTANCE *>(pvMmv);
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("err>input error:null pointer");
        return nullptr;
    }
    MMV_PFN_CALLBACK pfnCallBack = nullptr;
    void *pUserData = nullptr;
    {
        // A stream opened again rewrites the callback under the list lock.
        MmvListed listed(pstMmv);
        pfnCallBack = pstMmv->pfnCallBack;
        pUserData = pstMmv->pUserData;
    }
    if (pfnCallBack == nullptr) {
        MMV_LOG_ERR("err>input error:pfnCallback");
        MmvPostThreadExit(pstMmv->hNetThreadSem);
        return nullptr;
    }
    MMV_LOG_INFO("enter VideoInspectThread(MMV:%p,pfncb:%p)isNetExit(%d),capture(%u)", pvMmv,
                 reinterpret_cast<void *>(pfnCallBack), MmvFlagGet(&pstMmv->bNetThreadExit),
                 MmvCaptureType(pstMmv));
    auto work = std::make_unique<InspectWork>();
    memset(work.get(), 0, sizeof(InspectWork));
    uint32_t pass = 0;
    uint32_t period = 0;
    while (MmvFlagGet(&pstMmv->bNetThreadExit) == 0) {
        OSAK_SleepMs(kInspectTickMs);
        if (pass++ % kInspectCycleTicks != 0) {
            continue;
        }
        const uint32_t duration = g_uiDotdataCollectDuration.load();
        bool dotDue = false;
        {
            // Up-stream handles change under g_hSvcHanderLock, down-stream ones under the
            // instance's table lock: with both held no handle read is one being deleted.
            MmvLockHeld held(g_hSvcHanderLock);
            MmvDownStreamLocked downs(pstMmv);
            if (duration != 0) {
                GatherDotData(pstMmv, &work->stCycle);
            }
            GatherRealTime(pstMmv, &work->stRt);
        }
        if (duration != 0) {
            ReProcessDotdataStatistic(&work->stPeriod, &work->stCycle);
            if (period < duration) {
                period++;
            } else {
                ReProcessDotdataStatistic(&work->stCycle, &work->stPeriod);
                dotDue = true;
                memset(&work->stPeriod, 0, sizeof(work->stPeriod));
                period = 1;
            }
        }
        if (dotDue) {
            MmvRaise(pfnCallBack, pstMmv, MMV_VIDEO_DOTDATA_PROCESS, pUserData, &work->stCycle,
                     sizeof(work->stCycle));
        }
        MmvRaise(pfnCallBack, pstMmv, MMV_SVC_RT_PARAM, pUserData, &work->stRt, sizeof(work->stRt));
        const tagMMVSVCRTENTRY &slot0 = work->stRt.astEntry[0];
        tagMMVNETINFO net = {slot0.uiRecvLost, slot0.uiRecvDelay, slot0.uiRecvJitter,
                             slot0.uiSendLost, slot0.uiSendDelay, slot0.uiSendJitter};
        MmvRaise(pfnCallBack, pstMmv, MMV_NET_INFO, pUserData, &net, sizeof(net));
        uint32_t level = MmvNetQualityLevel(slot0.uiRecvLost);
        MmvRaise(pfnCallBack, pstMmv, MMV_NET_QUALITY, pUserData, &level, sizeof(level));
    }
    MMV_LOG_INFO("VideoInspectThread exit");
    MmvPostThreadExit(pstMmv->hNetThreadSem);
    return nullptr;
}
