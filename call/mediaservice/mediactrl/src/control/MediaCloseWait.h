#ifndef MEDIA_CLOSE_WAIT_H_
#define MEDIA_CLOSE_WAIT_H_

/* The completion of closes posted to a media thread. A closing caller takes a ticket, posts it
 * with its close and waits until the handler on the media thread marks that ticket done, so
 * closes of several threads at once each wait for their own. A wait is bounded; a ticket
 * whose wait ran out, or whose post failed, is forgotten, and marking it later does nothing. */

#include <stdint.h>

#include <condition_variable>
#include <mutex>
#include <set>

#include "MediaPost.h"

class CMediaCloseWait {
public:
    /* A new ticket, never 0, pending until Done or Forget. */
    uint32_t Issue();
    /* Called by the handler once the close ran. */
    void Done(uint32_t uiTicket);
    void Forget(uint32_t uiTicket);
    /* True once the ticket is done, false when uiBoundMs passed first (the ticket is then
     * forgotten). *puiWaitedMs receives the time waited in ms. */
    bool Wait(uint32_t uiTicket, uint32_t uiBoundMs, uint32_t *puiWaitedMs);

    /* A whole close: posts the handler with the handle word, parameter 2 and a new ticket in
     * parameter 3 (again, within uiBoundMs, while the media thread runs and its queue is full),
     * then waits at most uiBoundMs for it. 0 once the handler marked the ticket done; -1
     * (logged) when the post failed (pszPostFailed) or the bound passed first. */
    int PostAndWait(MEDIA_PFN_ASYN_CALL pfnPost, MEDIA_PFN_POSTED pfnHandler, void *hHandle,
                    uint32_t ulParam2, uint32_t uiBoundMs, const char *pszPostFailed,
                    bool (*pfnThreadAlive)());

private:
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    std::set<uint32_t> m_Pending;
    uint32_t m_uiLast = 0;
};

/* A channel's free queued behind the work already posted for it: posts the handler with the
 * handle word and a ticket (again while the media thread runs and its queue is full, within
 * uiBoundMs) and waits at most uiBoundMs for it. False only when there is no media thread to
 * queue on (pfnThreadAlive): the caller frees the channel itself. A free that cannot be queued
 * or that is still queued when the wait runs out is logged; the channel is then left to the
 * queue, or not freed, never freed under work still queued for it. */
bool MediaQueuedClose(MEDIA_PFN_ASYN_CALL pfnPost, MEDIA_PFN_POSTED pfnHandler, void *hHandle,
                      CMediaCloseWait &rWaits, uint32_t uiBoundMs, bool (*pfnThreadAlive)());

#endif
