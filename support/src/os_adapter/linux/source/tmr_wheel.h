#ifndef TMR_WHEEL_H_
#define TMR_WHEEL_H_

// The hashed timing wheel of the relative timers: 1024 buckets turned by the 10 ms tick. A
// timer due within 1023 ticks waits in its bucket's near list; a later one in the bucket's far
// list, sorted by the revolutions it must still wait, each entry counting only the revolutions
// beyond its predecessor's. Only the timer thread touches a wheel.

#include <stdint.h>

#include "osak_timer.h"

constexpr uint32_t kTmrWheelSize = 1024;
constexpr uint32_t kTmrWheelMask = kTmrWheelSize - 1;

struct TmrLink {
    TmrLink *pstNext;
    TmrLink *pstPrev;
};

// A relative timer. Outside every list its links point at itself.
struct TmrRelNode {
    TmrLink stLink;
    uint32_t ulDuration;  // ms
    // Bits 0-9: bucket index. Bits 10-31: waiting revolutions x 1024, counted beyond the
    // preceding node of the far list; zero in a near list.
    uint32_t ulPosition;
    OSAK_TimerFun pfnCallback;
    void *pUserData;  // read by API threads (SafeEx): use tmr_Load/tmr_Store
    uint8_t ucMode;
    int32_t iListKind;  // 0 near, 1 far
    int32_t iSlot;
    uint32_t ulLine;     // caller line, 0xDEADDEAD until set
    const char *pcFile;  // caller file, null until set
    uint32_t ulDueTick;  // cursor value of the expiry; a periodic re-arm counts from it
};

struct TmrBucket {
    TmrLink stNear;
    TmrLink stFar;
};

struct TmrWheel {
    TmrBucket *pstBuckets;  // kTmrWheelSize buckets, null when not set up
    uint32_t ulCursor;      // ticks processed so far; mod 1024 the bucket due next
};

// Ticks of a duration: rounded to the nearest 10 ms with halves up, at least one.
uint32_t tmr_TicksOfMs(uint32_t ulMs);

void tmr_NodeSelfLink(TmrRelNode *pstNode);
bool tmr_NodeIsLinked(const TmrRelNode *pstNode);

// 0, or 12 when the buckets cannot be allocated.
int tmr_WheelInit(TmrWheel *pstWheel);
void tmr_WheelRelease(TmrWheel *pstWheel);

// Puts the node into the bucket ulTicks ahead of the cursor; 0 ticks means the bucket due next.
void tmr_WheelInsert(TmrWheel *pstWheel, TmrRelNode *pstNode, uint32_t ulTicks);

// Takes the node out of its list, if it is in one, and self-links it.
void tmr_WheelUnlink(TmrWheel *pstWheel, TmrRelNode *pstNode);

// Processes the bucket due next: every due node is unlinked and handed to pfnFire, near list
// first, each in list order. Then the cursor moves on by one. pfnFire must not change the wheel.
void tmr_WheelTurn(TmrWheel *pstWheel, void (*pfnFire)(TmrRelNode *));

// Unlinks every node of every list and hands it to pfnTake (teardown).
void tmr_WheelDrain(TmrWheel *pstWheel, void (*pfnTake)(TmrRelNode *));

#endif
