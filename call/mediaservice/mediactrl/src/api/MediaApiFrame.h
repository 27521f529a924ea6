#ifndef MEDIA_API_FRAME_H_
#define MEDIA_API_FRAME_H_

/* The call frame of the exported MEDIA_ functions. Each function opens one frame object as its
 * first statement, named after its variant:
 *
 *   MediaTracedFrame    traced-only: entry and exit lines, no lock, no test;
 *   MediaLockedFrame    locked-unchecked: the service mutex for the whole call, no test
 *                       (with or without the entry trace);
 *   MediaCheckedFrame   check-and-release: the start test under the service mutex, then the
 *                       work unlocked; relock takes the mutex again around its service call
 *                       (MediaLocker on MediaApiMutex());
 *   MediaHeldFrame      held: the mutex from the test to the return;
 *   bare                no frame object.
 *
 * The tested frames (checked, held) answer "not started" while MEDIA_Uninit runs too, and count
 * the calls that passed their test: MEDIA_Uninit waits for that count to drain before it stops
 * the services, so no tested call still runs in a library that the stop unbinds. The bare and
 * traced-only functions that reach a service open the service gate (MEDIA_SERVICE_GATE) too.
 *
 * Log lines of the API name the source file "NuvMediaInterface". */

#include <stdint.h>

#include <optional>

#include "MediaServiceGlobal.h"
#include "MediaServiceLog.h"

#define MEDIAAPI_FILE "NuvMediaInterface"

#define MEDIAAPI_LOG(level, format, ...)                                                          \
    MEDIA_SINK_LOG_AT(GetMediaServiceGlobal(), MEDIASERVICE_MODULE, MEDIAAPI_FILE, level, format, \
                      ##__VA_ARGS__)

/* The not-started texts of the tested frames; null: none. */
constexpr const char kMediaNotInit[] = "media has not init!";
constexpr const char kMediaInitialFalse[] = "g_bInitial false ";
constexpr const char *kMediaSilent = nullptr;

/* The service mutex of the service global. */
MediaMutex &MediaApiMutex();

/* A call (pszFunction) that waits for the layer's threads, asked for inside a host callback
 * (MediaHostCall.h): refused with an error line naming the thread; true when refused. */
bool MediaApiRefusedInCallback(const char *pszFunction);

class MediaTracedFrame {
public:
    MediaTracedFrame(const char *pszFunction, int iLine);

private:
    CMediaSinkTrace<CMediaServiceGlobal> m_Trace;
};

class MediaLockedFrame {
public:
    MediaLockedFrame(const char *pszFunction, int iLine, bool bTrace);

private:
    std::optional<MediaTracedFrame> m_Trace;
    MediaLocker m_Lock;
};

/* The test of the tested frames: the service mutex is held from construction until Release or
 * destruction; a call that passes is counted in flight until destruction. */
class MediaStartGate {
public:
    MediaStartGate(const char *pszFunction, int iLine, const char *pszNotInit);
    ~MediaStartGate();
    MediaStartGate(const MediaStartGate &) = delete;
    MediaStartGate &operator=(const MediaStartGate &) = delete;

    bool Started() const { return m_bStarted; }
    void Release();

private:
    const char *m_pszFunction;
    bool m_bLocked;
    bool m_bStarted;
};

/* The gate of the bare functions that reach a service: no service mutex and no trace; while the
 * layer is stopped or stopping the call logs "media has not init!" and answers
 * MEDIA_RET_NOT_INIT, and a call that passes is counted in flight like the tested ones, so that
 * none runs in a library that the stop unbinds. */
class MediaServiceGate {
public:
    MediaServiceGate(const char *pszFunction, int iLine);
    ~MediaServiceGate();
    MediaServiceGate(const MediaServiceGate &) = delete;
    MediaServiceGate &operator=(const MediaServiceGate &) = delete;

    bool Started() const { return m_bStarted; }

private:
    const char *m_pszFunction;
    bool m_bStarted;
};

class MediaCheckedFrame {
public:
    MediaCheckedFrame(const char *pszFunction, int iLine, const char *pszNotInit, bool bTrace);
    /* False: return MEDIA_RET_NOT_INIT. */
    bool Started() const { return m_Gate.Started(); }

private:
    std::optional<MediaTracedFrame> m_Trace;
    MediaStartGate m_Gate;
};

class MediaHeldFrame {
public:
    MediaHeldFrame(const char *pszFunction, int iLine, const char *pszNotInit);
    bool Started() const { return m_Gate.Started(); }

private:
    MediaTracedFrame m_Trace;
    MediaStartGate m_Gate;
};

/* The frames of a function, with its own name and line. */
#define MEDIA_TRACED_FRAME() MediaTracedFrame mediaFrame_(__func__, __LINE__)
#define MEDIA_LOCKED_FRAME() MediaLockedFrame mediaFrame_(__func__, __LINE__, true)
#define MEDIA_LOCKED_FRAME_UNTRACED() MediaLockedFrame mediaFrame_(__func__, __LINE__, false)
#define MEDIA_CHECKED_FRAME(text) MediaCheckedFrame mediaFrame_(__func__, __LINE__, text, true)
#define MEDIA_CHECKED_FRAME_UNTRACED(text) \
    MediaCheckedFrame mediaFrame_(__func__, __LINE__, text, false)
#define MEDIA_HELD_FRAME(text) MediaHeldFrame mediaFrame_(__func__, __LINE__, text)
/* The gate of a bare (or traced-only) function that reaches a service; the function returns
 * MEDIA_RET_NOT_INIT when it is closed. */
#define MEDIA_SERVICE_GATE()                         \
    MediaServiceGate mediaGate_(__func__, __LINE__); \
    if (!mediaGate_.Started()) {                     \
        return MEDIA_RET_NOT_INIT;                   \
    }
#define MEDIA_FRAME_STARTED() mediaFrame_.Started()

#endif
