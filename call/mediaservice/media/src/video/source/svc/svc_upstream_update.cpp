// Reconciliation of the up streams with a posted up-stream table: streams whose size changed
// are re-parameterised in place, streams that left the table are removed, new ones are added.
// Runs on the command-queue worker under g_hSvcHanderLock.

#include "mmv_service.h"
#include "mmv_stream.h"
#include "mmv_upstream.h"
#include "zev_svc_srtp.h"

namespace {

constexpr uint32_t kSoftPNum = 3;
constexpr uint32_t kHardPNum = 2;
constexpr uint32_t kMediumResType = 2;

uint32_t ItemCount(const tagMMVSVCSTREAMENTRY &entry)
{
    return entry.uiCfgNum < MMV_SVC_CFG_ITEM_NUM ? entry.uiCfgNum : MMV_SVC_CFG_ITEM_NUM;
}

// Logs the table and gives the largest resolution type over its entries.
uint32_t LogTable(const tagMMVSVCRESOLUTIONTABLE *pstTable)
{
    uint32_t maxResType = 0;
    uint32_t bHasMedium = 0;
    for (uint32_t i = 0; i < pstTable->uiNum; i++) {
        const tagMMVSVCSTREAMENTRY &e = pstTable->astStream[i];
        MMV_TRACE_INFO("%d (%d) %d*%d %dkbps %dfps", e.enResolutionType, e.uiSsrc, e.usWidth,
                       e.usHeight, e.usBandWidth, e.usFrameRate);
        // The host's item count is printed as given; only the rows the entry holds are read.
        MMV_TRACE_INFO("CFG TABLE(%d)", e.uiCfgNum);
        for (uint32_t k = 0; k < ItemCount(e); k++) {
            const tagMMVSVCCFGITEM &c = e.astCfg[k];
            MMV_TRACE_INFO("(%d) %d*%d %d~%dfps %d~%dkbps", k, c.usWidth, c.usHeight,
                           c.usMinFrameRate, c.usMaxFrameRate, c.usMinDataRate, c.usMaxDataRate);
        }
        maxResType = e.enResolutionType > maxResType ? e.enResolutionType : maxResType;
        bHasMedium |= e.enResolutionType == kMediumResType ? 1u : 0u;
    }
    MMV_TRACE_INFO(
        "MaxResType(%d),bHasMeDiumResolution(%d),g_bSupportH264HdEncoder(%d),"
        "g_uiH264HdEncoderMaxCount(%d)",
        maxResType, bHasMedium, g_bSupportH264HdEncoder, g_uiH264HdEncoderMaxCount);
    return maxResType;
}

// The table entry (among the first uiNum) with this SSRC, or null. SSRC 0 is never in a table.
const tagMMVSVCSTREAMENTRY *FindEntry(const tagMMVSVCRESOLUTIONTABLE *pstTable, uint32_t uiSsrc,
                                      uint32_t *puiIndex)
{
    for (uint32_t i = 0; i < pstTable->uiNum && uiSsrc != 0; i++) {
        if (pstTable->astStream[i].uiSsrc == uiSsrc) {
            *puiIndex = i;
            return &pstTable->astStream[i];
        }
    }
    return nullptr;
}

void ModifyPass(tagMMVINSTANCE *pstMmv, const tagMMVSVCRESOLUTIONTABLE *pstTable)
{
    for (uint32_t i = 0; i < MMV_MAX_SVC_UP_STREAM_NUM; i++) {
        tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[i];
        uint32_t t = 0;
        const tagMMVSVCSTREAMENTRY *e = FindEntry(pstTable, MmvUpSsrcGet(&up), &t);
        if (e == nullptr || (e->usHeight == up.uiHeight && e->usWidth == up.uiWidth &&
                             e->uiCfgNum == up.stResolution.uiCfgNum)) {
            continue;
        }
        MMV_TRACE_INFO("Update UpStream[%d] Ssrc(%u) from Resolution(%u*%u) Table[%d].tableNum(%u)",
                       i, up.uiSsrc, up.uiWidth, up.uiHeight, t, e->uiCfgNum);
        up.stResolution = *e;
        MmvUpSizeSet(&up, e->usWidth, e->usHeight);
        SVCModifyUpStreamParam(pstMmv, i);
    }
}

void RemovePass(tagMMVINSTANCE *pstMmv, const tagMMVSVCRESOLUTIONTABLE *pstTable)
{
    bool removed = false;
    for (uint32_t i = 0; i < MMV_MAX_SVC_UP_STREAM_NUM; i++) {
        tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[i];
        uint32_t ssrc = MmvUpSsrcGet(&up);
        uint32_t t = 0;
        if (FindEntry(pstTable, ssrc, &t) != nullptr) {
            continue;
        }
        if (ssrc != 0) {
            removed = true;
            SVCDelUpStream(pstMmv, i);
            // An SSRC outside the range given at stream open will not come back: its SRTP send
            // slot is made anew for the next one. One in the range may: its slot is parked, so
            // that the SSRC goes on where it left off, and is taken by a new SSRC only when no
            // slot is free (the range may hold more SSRCs than there are slots).
            if (ssrc >= pstMmv->uiSsrcSendStart && ssrc <= pstMmv->uiSsrcSendEnd) {
                srtpParkSend(ssrc);
            } else if (ZEV_SrtpReinitSendSession(ssrc) != 0) {
                MMV_LOG_AT(MEDIA_LOG_VIDEO_TRACE, E_LOG_WARNING, 4u,
                           "SSRC(%d) not found, ZEV_SrtpReinitSendSession fail!", ssrc);
            }
        }
        MMV_TRACE_INFO("Delete UpStream[%d] Ssrc(%d)", i, ssrc);
        MmvUpClear(&up);
    }
    // The removal chose the down streams' sender SSRC while the removed entries still counted;
    // chosen again now that they are gone, or the down streams would go on reporting as a
    // stream no longer sent.
    if (removed) {
        SVCUpdateDownStreamEncSsrc(pstMmv);
    }
}

void HardChoice(tagMMVUPSTREAM &up)
{
    up.bHardEncoder = g_uiMaxScalePNum > 1 ? 1 : 0;
    up.uiScalePNum = g_uiMaxScalePNum > 1 ? kHardPNum : kSoftPNum;
}

void ChooseEncoderKind(tagMMVUPSTREAM &up, uint32_t uiMaxResType)
{
    if (g_bSupportH264HdEncoder != 1) {
        up.bHardEncoder = 0;
        up.uiScalePNum = kSoftPNum;
    } else if (g_uiH264HdEncoderMaxCount > 1) {
        HardChoice(up);
    } else if (g_uiH264HdEncoderMaxCount == 1) {
        // The one hardware encoder goes to the largest stream.
        if (up.stResolution.enResolutionType == uiMaxResType) {
            HardChoice(up);
        } else {
            up.bHardEncoder = 0;
            up.uiScalePNum = kSoftPNum;
        }
    } else {
        MMV_TRACE_ERR("g_bSupportH264HdEncoder(%d) but g_uiH264HdEncoderMaxCount(%d)",
                      g_bSupportH264HdEncoder, g_uiH264HdEncoderMaxCount);
    }
    if (up.bHardEncoder == 0 && up.uiWidth == 320 && up.uiHeight == 180) {
        up.uiScalePNum = 1;
    }
}

// The free entry with the highest index, or MMV_MAX_SVC_UP_STREAM_NUM.
uint32_t HighestFree(const tagMMVINSTANCE *pstMmv)
{
    for (uint32_t i = MMV_MAX_SVC_UP_STREAM_NUM; i > 0; i--) {
        if (MmvUpSsrcGet(&pstMmv->astSvcUpStream[i - 1]) == 0) {
            return i - 1;
        }
    }
    return MMV_MAX_SVC_UP_STREAM_NUM;
}

void AddPass(tagMMVINSTANCE *pstMmv, const tagMMVSVCRESOLUTIONTABLE *pstTable,
             uint32_t uiMaxResType)
{
    for (uint32_t t = 0; t < pstTable->uiNum; t++) {
        const tagMMVSVCSTREAMENTRY &e = pstTable->astStream[t];
        uint32_t index = 0;
        if (e.uiSsrc == 0 || VideoFindUpStreamBySsrc(pstMmv, e.uiSsrc, &index) == 0) {
            continue;
        }
        index = HighestFree(pstMmv);
        if (index == MMV_MAX_SVC_UP_STREAM_NUM) {
            MMV_TRACE_ERR("no free up stream for Ssrc(%u)", e.uiSsrc);
            continue;
        }
        MMV_TRACE_INFO(
            "g_bSupportH264HdEncoder(%d) g_uiH264HdEncoderMaxCount(%d) "
            "g_uiMaxScalePNum(%d)",
            g_bSupportH264HdEncoder, g_uiH264HdEncoderMaxCount, g_uiMaxScalePNum);
        MMV_TRACE_INFO("Add UpStream[%d] Ssrc(%d) from Resolution Table[%d]", index, e.uiSsrc, t);
        tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[index];
        MmvUpSizeSet(&up, e.usWidth, e.usHeight);
        up.uiFrameRate = e.usFrameRate;
        up.stResolution = e;
        ChooseEncoderKind(up, uiMaxResType);
        // Published last: the send path finds the entry by its SSRC.
        MmvUpSsrcSet(&up, e.uiSsrc);
        (void)SVCAddUpStream(pstMmv, index);
    }
}

const char *Not(uint32_t bSet)
{
    return bSet != 0 ? "" : " Not";
}

}  // namespace

void PrintSvcStreamParam(const tagMMVINSTANCE *pstMmv)
{
    MMV_TRACE_INFO("SVC UP STREAM PARAM(%d)", pstMmv->uiUpStreamNum);
    for (uint32_t i = 0; i < MMV_MAX_SVC_UP_STREAM_NUM; i++) {
        const tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[i];
        if (up.uiSsrc == 0) {
            continue;
        }
        MMV_TRACE_INFO(
            "UP(%d) Comm[%d %d*%d %dfps] SendRtp[EncChannel(%p) %s %dPNum %s Start,%s "
            "ConnectDec,%s ConnectCap] RecvRtcp[DecChannel(%p)%s Start]",
            i, up.uiSsrc, up.uiWidth, up.uiHeight, up.uiFrameRate, up.hEncChannel,
            up.bHardEncoder != 0 ? "HARD" : "SOFT", up.uiScalePNum, Not(up.bEncStart),
            Not(up.bConnected), Not(up.bCaptureConnected), up.hDecChannel, Not(up.bDecStart));
    }
}

void SVCModifyUpStreamParam(tagMMVINSTANCE *pstMmv, uint32_t uiIndex)
{
    tagMMVUPSTREAM &up = pstMmv->astSvcUpStream[uiIndex];
    MMV_LOG_INFO("trace in index(%d) ssrc(%u)", uiIndex, up.uiSsrc);
    if (MmvUpApplyEncoderParams(pstMmv, uiIndex) == 0) {
        uint32_t ars = EncoderSetArsParams(pstMmv, uiIndex);
        if (ars != 0) {
            MMV_LOG_ERR("err>EncoderSetArsParams:ret(%d) index(%d) ssrc(%u)", ars, uiIndex,
                        up.uiSsrc);
        } else {
            ZEV_V_H264_PARAMS h264{};
            int32_t ret = ZEV_V_Encoder_GetH264Params(up.hEncChannel, &h264);
            if (ret != ZEV_V_OK) {
                MMV_ZEV_ERR("err>ZEV_V_Encoder_GetH264Params:ret(%d)", ret);
            } else if (MmvUpIsTiny(&up) != 0 && h264.uiScalePNum != 1) {
                h264.uiScalePNum = 1;
                MMV_TRACE_INFO("90P's ScalePNume changed to %u", h264.uiScalePNum);
                ret = ZEV_V_Encoder_SetH264Params(up.hEncChannel, &h264);
                if (ret != ZEV_V_OK) {
                    MMV_ZEV_ERR("err>ZEV_V_Encoder_SetH264Params:ret(%d)", ret);
                }
            }
        }
    }
    MmvUpApplyMaxCap(pstMmv);
}

void SVCUpdateUpStream(tagMMVINSTANCE *pstMmv, tagMMVSVCRESOLUTIONTABLE *pstTable)
{
    MMV_TRACE_INFO("SSRC Range[%u, %u], UPPER SVC RESOLUTION TABLE(%d)", pstTable->uiSsrcStart,
                   pstTable->uiSsrcEnd, pstTable->uiNum);
    if (pstTable->uiNum > MMV_MAX_SVC_UP_STREAM_NUM) {
        MMV_TRACE_INFO("Encoder Svc Count(%d) Change to MMV_MAX_SVC_UP_STREAM_NUM(%d)",
                       pstTable->uiNum, MMV_MAX_SVC_UP_STREAM_NUM);
        pstTable->uiNum = MMV_MAX_SVC_UP_STREAM_NUM;
    }
    uint32_t maxResType = LogTable(pstTable);
    ModifyPass(pstMmv, pstTable);
    RemovePass(pstMmv, pstTable);
    if (pstTable->uiNum == 0) {
        pstMmv->uiUpStreamNum = 0;
        if (pstTable->bNoKeepAlive == 0 && pstMmv->hEmptySendThread == 0 &&
            pstMmv->uiKeepAliveInterval != 0) {
            mmvStartRTPKeepAliveThread(pstMmv);
        }
    } else {
        AddPass(pstMmv, pstTable, maxResType);
        pstMmv->uiUpStreamNum = pstTable->uiNum;
        mmvStopRTPKeepAliveThread(&pstMmv->hEmptySendThread, &pstMmv->bEmptySendThreadExit);
    }
    PrintSvcStreamParam(pstMmv);
}
