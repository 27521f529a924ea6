// The process-wide list of open video channels and the membership check.
//
// Host threads check handles against the list while the video media thread opens and closes
// channels and engine threads look up the instance of a message, so the list has a lock of its
// own. It is a leaf lock: its holders take no other lock and call nothing outside this file.

#include <mutex>

#include "mmv_instance.h"
#include "mmv_log.h"

namespace {

std::mutex g_listLock;
tagMMVINSTANCENODE *g_pstMmvList = nullptr;  // first node; null when no channel is open

// The node of an instance, or null. Called with the lock held.
tagMMVINSTANCENODE *FindNode(const void *pstMmv)
{
    for (tagMMVINSTANCENODE *node = g_pstMmvList; node != nullptr; node = node->pstNext) {
        if (node->pstMmv == pstMmv) {
            return node;
        }
    }
    return nullptr;
}

}  // namespace

uint32_t MmvListAppend(tagMMVINSTANCE *pstMmv)
{
    auto *node = static_cast<tagMMVINSTANCENODE *>(
        OSAK_MemMallocD(sizeof(tagMMVINSTANCENODE), __LINE__, __FILE__));
    if (node == nullptr) {
        MMV_LOG_ERR("malloc instance node fail");
        return 1;
    }
    node->pstMmv = pstMmv;
    node->pstNext = nullptr;
    std::lock_guard<std::mutex> lock(g_listLock);
    tagMMVINSTANCENODE **tail = &g_pstMmvList;
    while (*tail != nullptr) {
        tail = &(*tail)->pstNext;
    }
    *tail = node;
    return 0;
}

uint32_t MmvListUnlink(const tagMMVINSTANCE *pstMmv)
{
    tagMMVINSTANCENODE *node = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_listLock);
        for (tagMMVINSTANCENODE **link = &g_pstMmvList; *link != nullptr;
             link = &(*link)->pstNext) {
            if ((*link)->pstMmv == pstMmv) {
                node = *link;
                *link = node->pstNext;
                break;
            }
        }
    }
    if (node == nullptr) {
        return 0;
    }
    OSAK_MemFreeD(node, __LINE__, __FILE__);
    return 1;
}

void MmvListWalk(bool (*pfnVisit)(tagMMVINSTANCE *pstMmv, void *pvCtx), void *pvCtx)
{
    if (pfnVisit == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_listLock);
    for (tagMMVINSTANCENODE *node = g_pstMmvList; node != nullptr; node = node->pstNext) {
        if (!pfnVisit(node->pstMmv, pvCtx)) {
            return;
        }
    }
}

MmvListed::MmvListed(const void *pstMmv) : m_pstMmv(nullptr)
{
    g_listLock.lock();
    if (pstMmv != nullptr && FindNode(pstMmv) != nullptr) {
        m_pstMmv = static_cast<tagMMVINSTANCE *>(const_cast<void *>(pstMmv));
    }
}

MmvListed::~MmvListed()
{
    g_listLock.unlock();
}

extern "C" ZEV_SVC_VIDEO_API uint32_t CheckInstance(const void *pstMmv)
{
    if (pstMmv == nullptr) {
        MMV_LOG_ERR("pstMmv is null!");
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_listLock);
    return FindNode(pstMmv) != nullptr ? 1 : 0;
}
