// Folding of the dot-data statistics: over a collection period the kept report holds, per
// stream position, the largest loss and delay figures of the reports taken so far.

#include "mmv_service.h"

namespace {

template <typename T>
void KeepMax(T *kept, T fresh)
{
    if (fresh > *kept) {
        *kept = fresh;
    }
}

}  // namespace

extern "C" ZEV_SVC_VIDEO_API void ReProcessDotdataStatistic(
    tagMMVDOTDATAREPORT *pstLastStat, const tagMMVDOTDATAREPORT *pstSvcVideoChr)
{
    if (pstLastStat == nullptr) {
        MMV_LOG_ERR("pstLastStat is NULL");
        return;
    }
    if (pstSvcVideoChr == nullptr) {
        MMV_LOG_ERR("pstSvcVideoChr is NULL");
        return;
    }
    // Up-stream blocks: loss (u16 at 216), jitter (u32 at 228), delay (signed, at 232).
    for (uint32_t k = 0; k < MMV_MAX_SVC_UP_STREAM_NUM; k++) {
        tagMMVDOTUPSTREAM &kept = pstLastStat->astUpStream[k];
        const tagMMVDOTUPSTREAM &fresh = pstSvcVideoChr->astUpStream[k];
        KeepMax(&kept.usSendLost, fresh.usSendLost);
        KeepMax(&kept.uiSendJitter, fresh.uiSendJitter);
        KeepMax(&kept.iSendDelay, fresh.iSendDelay);
    }
    // Down-stream blocks: the decoder words at 8 and 12 and the loss (u16 at 268).
    for (uint32_t i = 0; i < MMV_SVC_DOWN_STREAM_NUM; i++) {
        tagMMVDOTDOWNSTREAM &kept = pstLastStat->astDownStream[i];
        const tagMMVDOTDOWNSTREAM &fresh = pstSvcVideoChr->astDownStream[i];
        KeepMax(&kept.auiDecChr[0], fresh.auiDecChr[0]);
        KeepMax(&kept.auiDecChr[1], fresh.auiDecChr[1]);
        KeepMax(&kept.usRecvLost, fresh.usRecvLost);
    }
}
