#ifndef TMR_CLOCK_H_
#define TMR_CLOCK_H_

#include <stdint.h>

/*
 * The clocks and the sleep of the timer thread. They are reached through this table so that
 * the library's own tests can drive the tick loop with a hand-turned clock: drift correction,
 * durations of minutes and wall-clock steps are then checked without waiting. Not exported.
 */
struct TmrClock {
    uint32_t (*pfnTickMs)(void);  /* elapsed milliseconds of the tick loop, wrapping u32 */
    void (*pfnSleepUs)(uint32_t); /* one sleep of the tick loop, in microseconds */
    uint32_t (*pfnWallSec)(void); /* wall-clock seconds since the epoch (absolute timers) */
};

/* Installs a clock table (kept by pointer), or the system clocks again for null. Install before
 * the timer thread starts. */
void tmr_SetClock(const TmrClock *pstClock);

uint32_t tmr_NowMs(void);
void tmr_SleepUs(uint32_t ulUs);
uint32_t tmr_WallSec(void);

#endif
