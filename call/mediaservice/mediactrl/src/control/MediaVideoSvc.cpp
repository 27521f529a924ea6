// Video control: the multi-stream (SVC) decisions of the adaptation strategy, converted field by
// field from the strategy's records into the video service's and posted to the video thread.
// The strategy's counts are not trusted: what the service records have no room for is cut.
#include <string.h>

#include <vector>

#include "MediaServiceLog.h"
#include "MediaVideoPost.h"

namespace {

using mediaservice::IsNull;

/* A count cut to the room of its table. */
uint32_t Room(uint32_t ulCount, uint32_t ulRoom, bool *pbCut)
{
    if (ulCount <= ulRoom) {
        return ulCount;
    }
    *pbCut = true;
    return ulRoom;
}

/* The up streams: the header words, the entries in use with their items in use; everything
 * else, bNoKeepAlive included, zero. */
void ConvertResolutionTable(const tagMEDIA_S_SVC_RESOLUTION_TABLE &rHost,
                            tagMMVSVCRESOLUTIONTABLE *pstTable)
{
    memset(pstTable, 0, sizeof(*pstTable));
    bool bCut = false;
    pstTable->uiSsrcStart = rHost.ulSsrcStart;
    pstTable->uiSsrcEnd = rHost.ulSsrcEnd;
    pstTable->uiNum = Room(rHost.ulNum, MMV_SVC_STREAM_NUM, &bCut);
    for (uint32_t i = 0; i < pstTable->uiNum; ++i) {
        const tagSTRATEGY_UP_STREAM_ITEM &rFrom = rHost.astStream[i];
        tagMMVSVCSTREAMENTRY &rTo = pstTable->astStream[i];
        rTo.enResolutionType = rFrom.enResolutionType;
        rTo.uiSsrc = rFrom.ulSsrc;
        rTo.usHeight = rFrom.usHeight;
        rTo.usWidth = rFrom.usWidth;
        rTo.usBandWidth = rFrom.usBandWidth;
        rTo.usFrameRate = rFrom.usMaxFrameRate;
        rTo.uiCfgNum = Room(rFrom.ulRowNum, MMV_SVC_CFG_ITEM_NUM, &bCut);
        for (uint32_t j = 0; j < rTo.uiCfgNum; ++j) {
            const tagSTRATEGY_UP_STREAM_ROW &rRow = rFrom.astRow[j];
            tagMMVSVCCFGITEM &rItem = rTo.astCfg[j];
            rItem.usHeight = rRow.usHeight;
            rItem.usWidth = rRow.usWidth;
            rItem.usMinFrameRate = rRow.usMinFrameRate;
            rItem.usMaxFrameRate = rRow.usMaxFrameRate;
            rItem.usMaxDataRate = rRow.usMaxBitRate;
            rItem.usMinDataRate = rRow.usMinBitRate;
        }
    }
    if (bCut) {
        MEDIASERVICE_LOG(E_LOG_WARNING,
                         "svc resolution table above %u entries of %u items, the rest dropped",
                         MMV_SVC_STREAM_NUM, MMV_SVC_CFG_ITEM_NUM);
    }
}

/* The pairs in use; everything else zero. */
void ConvertTmmbrTable(const tagMEDIA_S_SVC_TMMBR_TABLE &rHost, tagMMVSVCTMMBRTABLE *pstTable)
{
    memset(pstTable, 0, sizeof(*pstTable));
    bool bCut = false;
    pstTable->uiNum = Room(rHost.ulNum, MMV_SVC_TMMBR_PAIR_NUM, &bCut);
    for (uint32_t i = 0; i < pstTable->uiNum; ++i) {
        pstTable->astPair[i].uiSsrc = rHost.astItem[i].ulSsrc;
        pstTable->astPair[i].uiBitRate = rHost.astItem[i].ulBandWidth;
    }
    if (bCut) {
        MEDIASERVICE_LOG(E_LOG_WARNING, "svc tmmbr table above %u pairs, the rest dropped",
                         MMV_SVC_TMMBR_PAIR_NUM);
    }
}

/* One render: the window and the SSRC in the service's order, the sharpness flag as the fifth
 * word. */
tagMMVSVCRENDER ConvertRender(const tagMEDIA_S_SVC_WIN_INFO &rWin)
{
    tagMMVSVCRENDER stRender;
    memset(&stRender, 0, sizeof(stRender));
    stRender.hWindow = reinterpret_cast<void *>(rWin.ulRender);
    stRender.uiSsrc = rWin.ulSsrc;
    stRender.uiWidth = rWin.ulWidth;
    stRender.uiHeight = rWin.ulHeight;
    stRender.uiRenderAttr = rWin.bSharpness;
    MEDIASERVICE_LOG(E_LOG_INFO, "render:%u, ssrc:%u, w:%u, h:%u",
                     static_cast<unsigned>(rWin.ulRender), rWin.ulSsrc, rWin.ulWidth,
                     rWin.ulHeight);
    return stRender;
}

bool WinInfoRefused(void *hHandle, const tagMEDIA_S_SVC_WIN_INFO *pstWinInfo)
{
    if (IsNull(hHandle, "handle")) {
        return true;
    }
    if (pstWinInfo == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pstWinInfo is NULL");
        return true;
    }
    return false;
}

int PostOneRender(MEDIA_PFN_POSTED pfnHandler, void *hHandle,
                  const tagMEDIA_S_SVC_WIN_INFO *pstWinInfo)
{
    if (WinInfoRefused(hHandle, pstWinInfo)) {
        return -1;
    }
    return VideoPostRecord(pfnHandler, hHandle, 0, ConvertRender(*pstWinInfo));
}

int PostTmmbrTable(MEDIA_PFN_POSTED pfnHandler, void *hHandle,
                   const tagMEDIA_S_SVC_TMMBR_TABLE *pstTable, uint32_t ulParam2)
{
    if (hHandle == nullptr || pstTable == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pHandle or pstTmmbrTable is null");
        return -1;
    }
    tagMMVSVCTMMBRTABLE stTable;
    ConvertTmmbrTable(*pstTable, &stTable);
    return VideoPostRecord(pfnHandler, hHandle, ulParam2, stTable);
}

}  // namespace

int CVideo::UpdateSvcUpStream(void *hHandle, const tagMEDIA_S_SVC_RESOLUTION_TABLE *pstTable) const
{
    MEDIASERVICE_TRACE("UpdateSvcUpStream");
    if (hHandle == nullptr || pstTable == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "pHandle or pstSvcResolutionTable is null");
        return -1;
    }
    tagMMVSVCRESOLUTIONTABLE stTable;
    ConvertResolutionTable(*pstTable, &stTable);
    return VideoPostRecord(&CVideo::vidUpdateSvcUpStream, hHandle, 0, stTable);
}

int CVideo::UpdateSvcBitRate(void *hHandle, const tagMEDIA_S_SVC_TMMBR_TABLE *pstTable,
                             uint32_t uiValue) const
{
    MEDIASERVICE_TRACE("UpdateSvcBitRate");
    return PostTmmbrTable(&CVideo::vidUpdateSvcBitRate, hHandle, pstTable, uiValue);
}

int CVideo::SvcDownStreamTmmbrSendReq(void *hHandle,
                                      const tagMEDIA_S_SVC_TMMBR_TABLE *pstTable) const
{
    MEDIASERVICE_TRACE("SvcDownStreamTmmbrSendReq");
    return PostTmmbrTable(&CVideo::vidSendSvcDownTmmbr, hHandle, pstTable, 0);
}

int CVideo::SetAllSvcRenders(void *hHandle, tagMEDIA_S_SVC_WIN_INFO *pstWinInfo, uint32_t uiCount)
{
    if (WinInfoRefused(hHandle, pstWinInfo)) {
        return -1;
    }
    // Checked before anything is sized from the count: one message carries the whole set.
    if (uiCount == 0 || uiCount > kMaxSvcRenders) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "svc render count %u refused, 1 to %u", uiCount,
                         kMaxSvcRenders);
        return -1;
    }
    std::vector<tagMMVSVCRENDER> astRenders(uiCount);
    for (uint32_t i = 0; i < uiCount; ++i) {
        astRenders[i] = ConvertRender(pstWinInfo[i]);
    }
    return VideoPostBytes(&CVideo::vidSetAllSvcRender, hHandle, uiCount, astRenders.data(),
                          uiCount * sizeof(tagMMVSVCRENDER));
}

int CVideo::AddSvcRender(void *hHandle, tagMEDIA_S_SVC_WIN_INFO *pstWinInfo)
{
    return PostOneRender(&CVideo::vidAddSvcRender, hHandle, pstWinInfo);
}

int CVideo::UpdateSvcRender(void *hHandle, tagMEDIA_S_SVC_WIN_INFO *pstWinInfo)
{
    return PostOneRender(&CVideo::vidUpdateSvcRender, hHandle, pstWinInfo);
}

int CVideo::RemoveSvcRender(void *hHandle, tagMEDIA_S_SVC_WIN_INFO *)
{
    return IsNull(hHandle, "handle") ? -1 : 0;
}

int CVideo::SetTmmbr(void *hHandle, uint32_t uiBitRate) const
{
    if (IsNull(hHandle, "handle")) {
        return -1;
    }
    return VideoPostHandle(&CVideo::vidSetTmmbr, hHandle, uiBitRate);
}
