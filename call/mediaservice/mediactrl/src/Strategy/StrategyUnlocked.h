#ifndef STRATEGY_UNLOCKED_H_
#define STRATEGY_UNLOCKED_H_

/* The strategy's callback runs under the strategy's one lock, on the thread of the facade
 * operation (or CPU adapter result) that raised it. What a callback hands out of the layer, a
 * host notification, must not run under that lock: the host's calls from its notification take
 * the service mutex, and a thread that holds the service mutex may be waiting for the strategy's
 * lock (a session's creation makes its facade under it). StrategyRunUnlocked runs such work
 * once the calling thread holds the lock no more: at once when it does not hold it, else as
 * soon as its outermost hold ends, still on that thread and in the order handed in. */

#include <functional>

void StrategyRunUnlocked(std::function<void()> pfnWork);

#endif
