// Semaphore handles: unnamed ones embedded in the record, named ones behind a pointer, chosen
// by the record's tag.
#include "osak_sync.h"

#include "osak_deadline.h"
#include "osak_mem.h"
#include "osak_text_arg.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>

#if defined(__SANITIZE_THREAD__)
#define OSAK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OSAK_TSAN 1
#endif
#endif

#ifdef OSAK_TSAN
// ThreadSanitizer sees sem_post but not sem_clockwait: tell it that a successful wait takes
// what the post released, as its own sem_wait does.
extern "C" void __tsan_acquire(void *addr);
#endif

namespace {

// The semaphore a record stands for; null for a named record that holds none.
sem_t *Pick(OSAK_S_Sem *s)
{
    if (s->uiTag == OSAK_SEM_TAG_NAMED) {
        return s->unSem.pstNamed;
    }
    return &s->unSem.stSem;
}

int InitUnnamed(OSAK_S_Sem *pstSem, int iShared, uint32_t uiValue)
{
    if (pstSem == nullptr) {
        return -1;
    }
    int result = sem_init(&pstSem->unSem.stSem, iShared, uiValue);
    // Tagged whatever the outcome: the caller judges by the result.
    pstSem->uiTag = OSAK_SEM_TAG_UNNAMED;
    return result;
}

OSAK_S_Sem *OpenNamed(const char *pcName, int iOpenFlag, mode_t uiMode, uint32_t uiValue)
{
    if (osak::IsNullOrEmpty(pcName)) {
        return nullptr;
    }
    OSAK_S_Sem *record =
        static_cast<OSAK_S_Sem *>(OSAK_MemMallocS(sizeof(OSAK_S_Sem), 0, __LINE__, "osak_sem.cpp"));
    if (record == nullptr) {
        return nullptr;
    }
    sem_t *named = sem_open(pcName, iOpenFlag, uiMode, uiValue);
    if (named == SEM_FAILED) {
        int err = errno;
        OSAK_MemFreeD(record, __LINE__, "osak_sem.cpp");
        errno = err;
        return nullptr;
    }
    record->unSem.pstNamed = named;
    record->uiTag = OSAK_SEM_TAG_NAMED;
    return record;
}

// The semaphore an operation works on, or null: for a null record as such, for a named
// record that holds none with errno EINVAL.
sem_t *Target(OSAK_S_Sem *pstSem)
{
    if (pstSem == nullptr) {
        return nullptr;
    }
    sem_t *s = Pick(pstSem);
    if (s == nullptr) {
        errno = EINVAL;
    }
    return s;
}

// Runs one semaphore operation on the record's semaphore.
int Apply(OSAK_S_Sem *pstSem, int (*op)(sem_t *))
{
    sem_t *s = Target(pstSem);
    return s == nullptr ? -1 : op(s);
}

}  // namespace

extern "C" int OSAK_SemInit(OSAK_S_Sem *pstSem, int iShared, uint32_t uiValue)
{
    return InitUnnamed(pstSem, iShared, uiValue);
}

extern "C" int OSAK_SemInitWin(OSAK_S_Sem *pstSem, int iShared, uint32_t uiValue)
{
    return InitUnnamed(pstSem, iShared, uiValue);
}

extern "C" int OSAK_SemDestroy(OSAK_S_Sem *pstSem)
{
    // A named record is not destroyed but closed (OSAK_SemClose).
    if (pstSem == nullptr || pstSem->uiTag == OSAK_SEM_TAG_NAMED) {
        return -1;
    }
    if (sem_destroy(&pstSem->unSem.stSem) != 0) {
        return -1;
    }
    pstSem->uiTag = OSAK_SEM_TAG_DESTROYED;
    return 0;
}

extern "C" OSAK_S_Sem *OSAK_SemOpen(const char *pcName, int iOpenFlag, mode_t uiMode,
                                    uint32_t uiValue)
{
    return OpenNamed(pcName, iOpenFlag, uiMode, uiValue);
}

extern "C" OSAK_S_Sem *OSAK_SemOpenWin(const char *pcName, int iOpenFlag, mode_t uiMode,
                                       uint32_t uiValue)
{
    return OpenNamed(pcName, iOpenFlag, uiMode, uiValue);
}

extern "C" int OSAK_SemClose(OSAK_S_Sem *pstSem)
{
    if (pstSem == nullptr || pstSem->uiTag != OSAK_SEM_TAG_NAMED ||
        pstSem->unSem.pstNamed == nullptr) {
        return -1;
    }
    if (sem_close(pstSem->unSem.pstNamed) != 0) {
        return -1;
    }
    OSAK_MemFreeD(pstSem, __LINE__, "osak_sem.cpp");
    return 0;
}

extern "C" int OSAK_SemUnLink(const char *pcName)
{
    if (osak::IsNullOrEmpty(pcName)) {
        return -1;
    }
    return sem_unlink(pcName);
}

extern "C" int OSAK_SemWait(OSAK_S_Sem *pstSem)
{
    return Apply(pstSem, sem_wait);
}

extern "C" int OSAK_SemTryWait(OSAK_S_Sem *pstSem)
{
    return Apply(pstSem, sem_trywait);
}

extern "C" int OSAK_SemPost(OSAK_S_Sem *pstSem)
{
    return Apply(pstSem, sem_post);
}

extern "C" int OSAK_SemPostWin(OSAK_S_Sem *pstSem)
{
    return Apply(pstSem, sem_post);
}

extern "C" int OSAK_SemTimedWait(OSAK_S_Sem *pstSem, const struct timespec *pstDeadline)
{
    if (pstDeadline == nullptr) {
        return -1;
    }
    sem_t *s = Target(pstSem);
    return s == nullptr ? -1 : sem_timedwait(s, pstDeadline);
}

extern "C" int OSAK_SemWaitTimeOut(OSAK_S_Sem *pstSem, uint32_t uiTimeOutMs)
{
    sem_t *s = Target(pstSem);
    if (s == nullptr) {
        return -1;
    }
    // Timed on the monotonic clock: a wall-clock step must not end the wait early or late.
    timespec deadline = osak::DeadlineAfterMs(CLOCK_MONOTONIC, uiTimeOutMs);
    if (sem_clockwait(s, CLOCK_MONOTONIC, &deadline) != 0) {
        return -1;
    }
#ifdef OSAK_TSAN
    __tsan_acquire(s);
#endif
    return 0;
}
