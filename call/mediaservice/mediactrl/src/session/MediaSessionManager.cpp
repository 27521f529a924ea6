// The session manager: ids, registration, lookups, and the counted references that keep a
// session alive across one call.
#include "MediaSessionManager.h"

#include <chrono>

#include "MediaAudio.h"
#include "MediaHostCall.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLog.h"
#include "MediaSessionImpl.h"

namespace {

constexpr uint32_t kLastSessionId = 0xFFFFFFFEu;
constexpr uint32_t kDeleteWaitMs = 5000;
// A host thread's wait for another thread's operation on the same session: above the longest
// hang-up that finishes in its own bounds (the audio close and free, then the video's).
constexpr uint32_t kOpWaitMs = 30000;

uint32_t NextId(uint32_t ulId)
{
    return ulId >= kLastSessionId ? 1 : ulId + 1;
}

}  // namespace

CMediaSessionRef::CMediaSessionRef(CMediaSessionRef &&rOther) noexcept
    : m_pManager(rOther.m_pManager), m_pSession(rOther.m_pSession), m_bOpLocked(rOther.m_bOpLocked)
{
    rOther.m_pManager = nullptr;
    rOther.m_pSession = nullptr;
    rOther.m_bOpLocked = false;
}

CMediaSessionRef &CMediaSessionRef::operator=(CMediaSessionRef &&rOther) noexcept
{
    if (&rOther != this) {
        Reset();
        m_pManager = rOther.m_pManager;
        m_pSession = rOther.m_pSession;
        m_bOpLocked = rOther.m_bOpLocked;
        rOther.m_pManager = nullptr;
        rOther.m_pSession = nullptr;
        rOther.m_bOpLocked = false;
    }
    return *this;
}

CMediaSessionRef::~CMediaSessionRef()
{
    Reset();
}

void CMediaSessionRef::Reset()
{
    if (m_pSession != nullptr) {
        // The lock goes before the pin: a deletion waiting for the pins may then destroy it.
        if (m_bOpLocked) {
            m_pSession->m_OpLock.Unlock();
        }
        m_pManager->Unpin(m_pSession);
    }
    m_pManager = nullptr;
    m_pSession = nullptr;
    m_bOpLocked = false;
}

CMediaSessionManager::CMediaSessionManager()
    : m_ulSessionCounter(0), m_uiDeleteWaitMs(kDeleteWaitMs), m_uiOpWaitMs(kOpWaitMs)
{
}

CMediaSessionManager::~CMediaSessionManager()
{
    for (auto &entry : m_mapSession) {
        delete entry.second;
        entry.second = nullptr;
    }
    for (CMediaSession *pSession : m_vecRetired) {
        delete pSession;
    }
}

uint32_t CMediaSessionManager::CreatSession(CMediaSession **ppSession)
{
    CMediaSession *pSession = *ppSession;
    if (pSession == nullptr) {
        pSession = new CMediaSession;
    }
    MediaLocker lock(m_Mutex);
    // After a wrap an id may still be in use: take the next free one. Fewer than 2^32 - 2
    // sessions exist, so one is free within the map's size.
    uint32_t ulId = NextId(m_ulSessionCounter);
    while (m_mapSession.count(ulId) != 0) {
        ulId = NextId(ulId);
    }
    m_ulSessionCounter = ulId;
    m_mapSession.emplace(ulId, pSession);
    *ppSession = pSession;
    pSession->m_ulSessionId = ulId;
    return ulId;
}

uint32_t CMediaSessionManager::CreatSession()
{
    CMediaSession *pSession = nullptr;
    return CreatSession(&pSession);
}

void CMediaSessionManager::DeleteSession(uint32_t ulSessionId)
{
    Destroy(Unregister(ulSessionId), ulSessionId);
}

CMediaSession *CMediaSessionManager::Unregister(uint32_t ulSessionId)
{
    MediaLocker lock(m_Mutex);
    if (ulSessionId == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssd is invalid!");
        return nullptr;
    }
    auto it = m_mapSession.find(ulSessionId);
    if (it == m_mapSession.end()) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssd[%u] is not in map do not need delete!", ulSessionId);
        return nullptr;
    }
    CMediaSession *pSession = it->second;
    m_mapSession.erase(it);
    return pSession;
}

void CMediaSessionManager::Destroy(CMediaSession *pSession, uint32_t ulSessionId)
{
    DestroyReleased();
    if (pSession == nullptr) {
        return;
    }
    // Unregistered: no new reference can be taken. Wait outside the manager mutex, which a
    // holder may need to finish its call.
    {
        std::unique_lock<std::mutex> pins(m_PinMutex);
        const bool bFree = m_PinCond.wait_for(pins, std::chrono::milliseconds(m_uiDeleteWaitMs),
                                              [&] { return m_mapPins.count(pSession) == 0; });
        if (!bFree) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "ssd[%u] still in use after %u ms, destroyed later",
                             ulSessionId, m_uiDeleteWaitMs);
            m_vecRetired.push_back(pSession);
            return;
        }
    }
    delete pSession;
}

CMediaSession *CMediaSessionManager::GetSessionById(uint32_t ulSessionId)
{
    if (ulSessionId == 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "ssd is invalid!");
        return nullptr;
    }
    MediaLocker lock(m_Mutex);
    auto it = m_mapSession.find(ulSessionId);
    if (it == m_mapSession.end()) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "session is null!");
        return nullptr;
    }
    return it->second;
}

CMediaSession *CMediaSessionManager::GetSessionByIndex(uint32_t ulIndex)
{
    MediaLocker lock(m_Mutex);
    uint32_t ulCount = 0;
    for (const auto &entry : m_mapSession) {
        if (entry.second != nullptr && ++ulCount == ulIndex) {
            return entry.second;
        }
    }
    return nullptr;
}

uint32_t CMediaSessionManager::IsExistSessionExcludeID(uint32_t ulSessionId,
                                                       ENUM_MEDIA_TYPE enMediaType)
{
    {
        MediaLocker lock(m_Mutex);
        if (ulSessionId != 0xFFFFFFFFu && !m_mapSession.empty()) {
            MEDIASERVICE_LOG(E_LOG_INFO, "session is iSessionId: %u. session map size: %u",
                             ulSessionId, static_cast<uint32_t>(m_mapSession.size()));
            for (const auto &entry : m_mapSession) {
                const CMediaSession *pSession = entry.second;
                if (pSession == nullptr || pSession->m_ulSessionId == ulSessionId) {
                    continue;
                }
                if ((pSession->m_uiOpenedMediaMask & static_cast<uint32_t>(enMediaType)) != 0) {
                    return 1;
                }
            }
            MEDIASERVICE_LOG(E_LOG_INFO, "not exist other session, exclude iSessionId: [%u]  ",
                             ulSessionId);
            return 0;
        }
    }
    MEDIASERVICE_LOG(E_LOG_ERROR, "ssd is invalid!");
    return 0;
}

uint32_t CMediaSessionManager::GetSessionIdByHandle(void *pHandle, ENUM_MEDIA_TYPE enMediaType)
{
    MediaLocker lock(m_Mutex);
    for (const auto &entry : m_mapSession) {
        CMediaSession *pSession = entry.second;
        if (pSession == nullptr) {
            continue;
        }
        void *pOwn = nullptr;
        switch (enMediaType) {
        case MEDIA_TYPE_AUDIO:
            pOwn = pSession->GetAudioHandle();
            break;
        case MEDIA_TYPE_VIDEO:
            pOwn = pSession->GetVideoHandle();
            break;
        case MEDIA_TYPE_DATA:
            pOwn = pSession->GetDataHandle();
            break;
        default:
            return 0;
        }
        if (pOwn == pHandle) {
            return entry.first;
        }
    }
    return 0;
}

uint32_t CMediaSessionManager::GetSessionIdByAudioHandle(void *pHandle)
{
    return GetSessionIdByHandle(pHandle, MEDIA_TYPE_AUDIO);
}

uint32_t CMediaSessionManager::GetSessionIdByVideoHandle(void *pHandle)
{
    return GetSessionIdByHandle(pHandle, MEDIA_TYPE_VIDEO);
}

uint32_t CMediaSessionManager::GetSessionIdByAudioChannelId(uint32_t ulChannelId)
{
    MediaLocker lock(m_Mutex);
    CMediaService *pService = GetMediaServiceGlobal()->m_pMediaService;
    CAudio *pAudio = pService != nullptr ? pService->GetAudioPtr() : nullptr;
    if (pAudio == nullptr) {
        return 0;
    }
    for (const auto &entry : m_mapSession) {
        CMediaSession *pSession = entry.second;
        if (pSession == nullptr) {
            continue;
        }
        // A synchronous request to audio control, answered on this thread.
        uint32_t ulChannel = 0;
        if (pAudio->GetChannel(pSession->GetAudioHandle(), &ulChannel) == 0 &&
            ulChannel == ulChannelId) {
            return entry.first;
        }
    }
    return 0;
}

CMediaSessionRef CMediaSessionManager::AcquireSessionById(uint32_t ulSessionId)
{
    MediaLocker lock(m_Mutex);
    return Pin(GetSessionById(ulSessionId));
}

CMediaSessionRef CMediaSessionManager::AcquireSessionByPtr(const void *pSession)
{
    MediaLocker lock(m_Mutex);
    for (const auto &entry : m_mapSession) {
        if (entry.second != nullptr && entry.second == pSession) {
            return Pin(entry.second);
        }
    }
    return CMediaSessionRef();
}

CMediaSessionRef CMediaSessionManager::AcquireSessionForOp(uint32_t ulSessionId, const char *pszOp,
                                                           bool bHangUp)
{
    CMediaSessionRef session = AcquireSessionById(ulSessionId);
    if (!session) {
        return session;
    }
    // A session whose deletion is under way answers at once: its hang-up may hold the lock
    // until a callback returns. (The deletion itself, bHangUp, waits for it.)
    const auto refuseDeleted = [&] {
        MEDIASERVICE_LOG(E_LOG_ERROR, "sessid[%u] %s refused: the session is being deleted",
                         ulSessionId, pszOp);
        return CMediaSessionRef();
    };
    if (!bHangUp && session->HangUpClaimed()) {
        return refuseDeleted();
    }
    // A thread inside a host callback never waits: the holder may be waiting for it.
    const bool bCallback = MediaHostCallInside();
    const std::atomic<bool> *pbGiveUp = bHangUp ? nullptr : &session->m_bHangUpClaimed;
    bool bLocked = session->m_OpLock.Lock(0, pbGiveUp);
    if (!bLocked && !bCallback) {
        MEDIASERVICE_LOG(E_LOG_INFO, "sessid[%u] %s waits for another call on the session",
                         ulSessionId, pszOp);
        bLocked = session->m_OpLock.Lock(m_uiOpWaitMs, pbGiveUp);
    }
    if (!bLocked) {
        if (!bHangUp && session->HangUpClaimed()) {
            return refuseDeleted();
        }
        if (bCallback) {
            MEDIASERVICE_LOG(E_LOG_ERROR,
                             "sessid[%u] %s refused in the host callback (thread %s): another "
                             "thread's call on the session is under way",
                             ulSessionId, pszOp, MediaThreadNameNow().ac);
        } else {
            MEDIASERVICE_LOG(E_LOG_ERROR, "sessid[%u] %s refused: another call held it %u ms",
                             ulSessionId, pszOp, m_uiOpWaitMs);
        }
        return CMediaSessionRef();
    }
    session.m_bOpLocked = true;
    if (!bHangUp && session->HangUpClaimed()) {
        return refuseDeleted();
    }
    return session;
}

bool CMediaSessionManager::RefusedAsDeleted(uint32_t ulSessionId, const char *pszOp)
{
    {
        MediaLocker lock(m_Mutex);
        const auto it = m_mapSession.find(ulSessionId);
        if (it == m_mapSession.end() || it->second == nullptr || !it->second->HangUpClaimed()) {
            return false;
        }
    }
    MEDIASERVICE_LOG(E_LOG_ERROR, "sessid[%u] %s refused: the session is being deleted",
                     ulSessionId, pszOp);
    return true;
}

CMediaSessionRef CMediaSessionManager::Pin(CMediaSession *pSession)
{
    if (pSession == nullptr) {
        return CMediaSessionRef();
    }
    std::lock_guard<std::mutex> pins(m_PinMutex);
    ++m_mapPins[pSession];
    return CMediaSessionRef(this, pSession);
}

void CMediaSessionManager::Unpin(CMediaSession *pSession)
{
    std::lock_guard<std::mutex> pins(m_PinMutex);
    auto it = m_mapPins.find(pSession);
    if (it != m_mapPins.end() && --it->second == 0) {
        m_mapPins.erase(it);
        m_PinCond.notify_all();
    }
}

void CMediaSessionManager::DestroyReleased()
{
    std::vector<CMediaSession *> vecFree;
    {
        std::lock_guard<std::mutex> pins(m_PinMutex);
        for (auto it = m_vecRetired.begin(); it != m_vecRetired.end();) {
            if (m_mapPins.count(*it) == 0) {
                vecFree.push_back(*it);
                it = m_vecRetired.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (CMediaSession *pSession : vecFree) {
        delete pSession;
    }
}
