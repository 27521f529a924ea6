// The threads of a video stream, their start and stop: receive (its entry in mmv_recv_thread.cpp),
// statistics (mmv_inspect_thread.cpp) and RTCP send (svc_rtcp_send.cpp). Each polls its own stop
// flag at its own pace and posts its semaphore as its last act.
// They stay joinable: the stream close waits for the post (at most 2 s) and then joins, so a
// thread never touches an instance or a semaphore that is gone.

#include <cstring>

#include "mmv_capture.h"
#include "mmv_service.h"
#include "mmv_stream.h"
#include "rtc_media_socket.h"

namespace {

constexpr uint32_t kStopWaitMs = 2000;

// One thread of a stream as the start and the stop see it.
struct StreamThread {
    pthread_t tagMMVINSTANCE::*phThread;
    uint32_t tagMMVINSTANCE::*pbExit;
    OSAK_S_Sem *tagMMVINSTANCE::*ppstSem;
    void *(*pfnEntry)(void *);
    const char *pcName;
    const char *pcSemAllocErr;
    const char *pcSemInitErr;
    const char *pcCreateErr;
    const char *pcClosed;
};

const StreamThread kRecvThread = {&tagMMVINSTANCE::hRecvThread,
                                  &tagMMVINSTANCE::bRecvThreadExit,
                                  &tagMMVINSTANCE::hRecvThreadSem,
                                  VideoDecoderRecvThread,
                                  "Rtp",
                                  "pstMmv->hRecvThreadSem malloc failed return!",
                                  "pstMmv->hRecvThreadSem init failed return!",
                                  "err>CreateThread(Rtp)",
                                  "hRecvThread closed! Ret:%d"};
const StreamThread kNetThread = {&tagMMVINSTANCE::hNetThread,
                                 &tagMMVINSTANCE::bNetThreadExit,
                                 &tagMMVINSTANCE::hNetThreadSem,
                                 VideoInspectThread,
                                 "Net",
                                 "pstMmv->hNetThreadSem malloc failed return!",
                                 "pstMmv->hNetThreadSem init failed return!",
                                 "err>CreateThread(Net) fail",
                                 "hNetThread closed! Ret:%d"};
const StreamThread kRtcpThread = {&tagMMVINSTANCE::hSvcRtcpSendThread,
                                  &tagMMVINSTANCE::bSvcRtcpSendThreadExit,
                                  &tagMMVINSTANCE::hSvcRtcpSendThreadSem,
                                  SvcRtcpSendThreadProcess,
                                  "SvcRtcpSend",
                                  "pstMmv->hSvcRtcpSendThreadSem malloc failed!",
                                  "pstMmv->hSvcRtcpSendThreadSem init failed!",
                                  "err>CreateThread(SvcRtcpSend) fail",
                                  "hSvcRtcpSendThread closed! Ret:%d"};

void FreeSem(OSAK_S_Sem **ppstSem)
{
    if (*ppstSem == nullptr) {
        return;
    }
    if (OSAK_SemDestroy(*ppstSem) != 0) {
        MMV_LOG_ERR("err>OSAK_SemDestroy");
    }
    OSAK_MemFreeSetNullD(ppstSem, __LINE__, __FILE__);
}

// Semaphore, cleared stop flag and thread; on any failure nothing is left behind.
void StartThread(tagMMVINSTANCE *pstMmv, const StreamThread &t)
{
    OSAK_S_Sem *&sem = pstMmv->*t.ppstSem;
    sem = static_cast<OSAK_S_Sem *>(OSAK_MemMallocS(sizeof(OSAK_S_Sem), 0, __LINE__, __FILE__));
    if (sem == nullptr) {
        MMV_LOG_ERR("%s", t.pcSemAllocErr);
        return;
    }
    if (OSAK_SemInit(sem, 0, 0) != 0) {
        MMV_LOG_ERR("%s", t.pcSemInitErr);
        OSAK_MemFreeSetNullD(&sem, __LINE__, __FILE__);
        return;
    }
    MmvFlagSet(&(pstMmv->*t.pbExit), 0);
    pthread_t &handle = pstMmv->*t.phThread;
    if (OSAK_PthreadCreate(&handle, nullptr, t.pfnEntry, pstMmv) != 0) {
        handle = 0;
        MMV_LOG_ERR("%s", t.pcCreateErr);
        FreeSem(&sem);
        return;
    }
    MMV_LOG_INFO("CreateThread ok(Mmv:%p,%s:%p)", static_cast<void *>(pstMmv), t.pcName,
                 reinterpret_cast<void *>(static_cast<uintptr_t>(handle)));
}

void StopThread(tagMMVINSTANCE *pstMmv, const StreamThread &t)
{
    pthread_t &handle = pstMmv->*t.phThread;
    if (handle == 0) {
        return;
    }
    MmvFlagSet(&(pstMmv->*t.pbExit), 1);
    OSAK_S_Sem *&sem = pstMmv->*t.ppstSem;
    int ret = sem != nullptr ? OSAK_SemWaitTimeOut(sem, kStopWaitMs) : -1;
    // The thread posts as its last act; joining it before the semaphore goes means neither the
    // semaphore nor the instance can be touched by a thread that was late.
    OSAK_PthreadJoin(handle, nullptr);
    FreeSem(&sem);
    MMV_LOG_INFO(t.pcClosed, ret);
    handle = 0;
}

}  // namespace

void MmvPostThreadExit(OSAK_S_Sem *pstSem)
{
    if (pstSem != nullptr) {
        OSAK_SemPost(pstSem);
    }
}

void MmvStartRecvThread(tagMMVINSTANCE *pstMmv)
{
    if (MmvCaptureType(pstMmv) == MMV_CAPTURE_ZENTA_AUX) {
        MMV_LOG_INFO("zentaaux not need hRecvThread! return!");
        return;
    }
    if (pstMmv->hRecvThread != 0) {
        MMV_LOG_INFO("hRecvThread has been created! return!");
        return;
    }
    StartThread(pstMmv, kRecvThread);
}

void MmvStartNetThread(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv->hNetThread != 0) {
        MMV_LOG_INFO("hNetThread has been created! return!");
        return;
    }
    StartThread(pstMmv, kNetThread);
}

void MmvStartRtcpSendThread(tagMMVINSTANCE *pstMmv)
{
    if (pstMmv->hSvcRtcpSendThread != 0) {
        MMV_LOG_INFO("hSvcRtcpSendThread has been created! return!");
        return;
    }
    StartThread(pstMmv, kRtcpThread);
}

void MmvStopStreamThreads(tagMMVINSTANCE *pstMmv)
{
    StopThread(pstMmv, kRtcpThread);
    StopThread(pstMmv, kNetThread);
    StopThread(pstMmv, kRecvThread);
}
