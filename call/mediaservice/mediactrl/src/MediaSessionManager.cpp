#include "MediaSessionManager.h"

#include "MediaSessionImpl.h"

CMediaSessionManager::CMediaSessionManager() : m_ulSessionCounter(0) {}

CMediaSessionManager::~CMediaSessionManager()
{
    for (auto &entry : m_mapSession) {
        delete entry.second;
        entry.second = nullptr;
    }
}
