#include "MediaSessionImpl.h"

CMediaSession::CMediaSession() : m_ulSessionId(0) {}

CMediaSession::~CMediaSession() = default;
