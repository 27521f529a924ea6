#ifndef MMV_SETTINGS_H_
#define MMV_SETTINGS_H_

/* The hand-shake between a move of the video sockets to a new local address
 * (MMVUpdateLocalAddr) and the receive threads of the streams, which select and read on those
 * sockets.
 *
 * A receive pass holds an MmvRecvSocketWork for its socket work and does that work only when
 * Allowed(). The move sets g_bMmvLocalAddrUpdating first and then waits (bounded) until
 * g_uiMmvRecvInSocketWork is 0: a pass either saw the flag and stayed out, or was counted and
 * is waited for. */

#include <stdint.h>

#include <atomic>

/* 1 while the video sockets are being re-created on a new local address. */
extern std::atomic<uint32_t> g_bMmvLocalAddrUpdating;
/* Receive passes inside their socket work. */
extern std::atomic<uint32_t> g_uiMmvRecvInSocketWork;

class MmvRecvSocketWork {
public:
    MmvRecvSocketWork();
    ~MmvRecvSocketWork();
    MmvRecvSocketWork(const MmvRecvSocketWork &) = delete;
    MmvRecvSocketWork &operator=(const MmvRecvSocketWork &) = delete;

    /* false while an address move runs: the pass must leave the sockets alone. */
    bool Allowed() const { return m_bAllowed; }

private:
    bool m_bAllowed;
};

#endif
