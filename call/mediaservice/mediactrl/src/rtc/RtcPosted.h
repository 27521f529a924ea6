#ifndef RTC_POSTED_H_
#define RTC_POSTED_H_

/* The work that the RTC media layer's objects move to a media message thread: the message data
 * is the object's address (8 bytes; 4 of them on 32-bit builds), then a copy of the record. A
 * posted message runs only for an object that still exists, and under the lock that the
 * object's destructor takes, so the destructor waits for it. */

#include <string.h>

#include <mutex>
#include <set>

#include "MediaMsg.h"
#include "RtcMediaLog.h"

/* Room for the object's address ahead of the record. */
constexpr uint32_t kRtcPostHead = 8;
static_assert(sizeof(void *) <= kRtcPostHead, "an address fits the head");

/* Posts message uiMsgId with pvObject's address and a copy of the data from and to module
 * pcModule (source sub-id 0, destination uiSubId). 0 posted, -1 not. */
int32_t RtcPostToSelf(const void *pvObject, uint32_t uiMsgId, uint32_t uiParam2, uint32_t uiParam3,
                      const unsigned char *pucData, uint32_t uiLength, const char *pcModule,
                      uint32_t uiSubId);

/* The objects of one class that exist. */
template <class Object>
class RtcLiveObjects {
public:
    void Add(const Object *pObject)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Objects.insert(pObject);
    }
    /* Waits for a posted operation of the object that runs meanwhile. */
    void Remove(const Object *pObject)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Objects.erase(pObject);
    }
    /* Runs op(object, record) for the object that the message names, if it still exists.
     * pcNull is the line logged for a message that names no object. */
    template <class Record, class Op>
    void Run(const tag_MEDIA_MSG &stMsg, const char *pcNull, Op op)
    {
        Object *pObject = nullptr;
        Record stRecord;
        if (stMsg.ulDataLen < sizeof(pObject) + sizeof(stRecord)) {
            RTCMEDIA_LOG(E_LOG_ERROR, "ProcessOSAKMsg input para error!");
            return;
        }
        // Behind the 60-byte header the data may be only 4-byte aligned.
        memcpy(&pObject, stMsg.aucData, sizeof(pObject));
        memcpy(&stRecord, stMsg.aucData + sizeof(pObject), sizeof(stRecord));
        if (pObject == nullptr) {
            RTCMEDIA_LOG(E_LOG_ERROR, "%s", pcNull);
            return;
        }
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Objects.count(pObject) == 0) {
            RTCMEDIA_LOG(E_LOG_ERROR, "object(%p) is gone: message 0x%x dropped",
                         static_cast<void *>(pObject), stMsg.ulMsgId);
            return;
        }
        (void)op(pObject, &stRecord);
    }
    /* Runs op(object) for every object, under the lock the messages run under. */
    template <class Op>
    void ForEach(Op op)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const Object *pObject : m_Objects) {
            op(const_cast<Object *>(pObject));
        }
    }

private:
    std::mutex m_Mutex;
    std::set<const Object *> m_Objects;
};

#endif
