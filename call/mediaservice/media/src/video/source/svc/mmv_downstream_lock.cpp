// The lock of an instance's down-stream table and the lookups made under it.

#include <cstring>

#include "mmv_instance.h"
#include "mmv_service.h"
#include "mmv_stream.h"

void MmvDownStreamLockInit(tagMMVINSTANCE *pstMmv)
{
    // Recursive: a thread that holds it while it hands a packet to a decoder may be called back
    // by the engine into code that takes it again.
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&pstMmv->stDownStreamLock, &attr);
    pthread_mutexattr_destroy(&attr);
}

void MmvDownStreamLockDestroy(tagMMVINSTANCE *pstMmv)
{
    pthread_mutex_destroy(&pstMmv->stDownStreamLock);
}

MmvDownStreamLocked::MmvDownStreamLocked(tagMMVINSTANCE *pstMmv) : m_pstMmv(pstMmv)
{
    pthread_mutex_lock(&m_pstMmv->stDownStreamLock);
}

MmvDownStreamLocked::~MmvDownStreamLocked()
{
    pthread_mutex_unlock(&m_pstMmv->stDownStreamLock);
}

uint32_t MmvDownStreamFind(const tagMMVINSTANCE *pstMmv, uint32_t uiSsrc)
{
    if (uiSsrc == 0) {
        return MMV_SVC_DOWN_STREAM_NUM;
    }
    for (uint32_t i = 0; i < MMV_SVC_DOWN_STREAM_NUM; i++) {
        if (pstMmv->astSvcDownStream[i].uiSsrc == uiSsrc) {
            return i;
        }
    }
    return MMV_SVC_DOWN_STREAM_NUM;
}

tagMMVDOWNSTREAM *MmvDownStreamGet(tagMMVINSTANCE *pstMmv, uint32_t uiSsrc)
{
    uint32_t i = MmvDownStreamFind(pstMmv, uiSsrc);
    return i < MMV_SVC_DOWN_STREAM_NUM ? &pstMmv->astSvcDownStream[i] : nullptr;
}

bool MmvDownStreamDetach(tagMMVINSTANCE *pstMmv, uint32_t uiIndex, tagMMVDOWNSTREAM *pstOut)
{
    memset(pstOut, 0, sizeof(*pstOut));
    if (uiIndex >= MMV_SVC_DOWN_STREAM_NUM) {
        return false;
    }
    MmvDownStreamLocked locked(pstMmv);
    tagMMVDOWNSTREAM &entry = pstMmv->astSvcDownStream[uiIndex];
    if (entry.uiSsrc == 0) {
        return false;
    }
    *pstOut = entry;
    // The stream's SRTP receive slot is parked, under this lock, under which the receive path
    // claims slots: a slot is claimed only for the SSRC of a down stream, and kept for it when
    // the host's window table drops it for a while (a minimised window, a layout switch). Its
    // session holds the SSRC's rollover counter: a fresh one would start again at 0 and refuse
    // every packet of a stream past its sequence wrap. The stream's close frees the slot.
    srtpParkRecv(entry.uiSsrc, pstMmv);
    // The encoder packet callback reads the SSRC and counts key-frame requests under the send
    // lock alone: the entry is cleared under that lock too, its SSRC first.
    MmvLockHeld sending(g_hSvcSendLock);
    __atomic_store_n(&entry.uiSsrc, 0u, __ATOMIC_RELEASE);
    memset(&entry, 0, sizeof(entry));
    return true;
}
