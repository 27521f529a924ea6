#ifndef MMA_ERROR_RING_H_
#define MMA_ERROR_RING_H_

// The engine error ring: failed engine calls, one text line each, in five slots of 2048
// characters. The first failure is announced by global event 41; MMAStop delivers the slots
// to the channel as events 37 and empties the ring.
//
// Engine threads and the media threads write the ring while MMAStop delivers it: a lock of its
// own guards the slots, the counter and the flag. No event is raised under it.

#include <stddef.h>
#include <stdint.h>

struct tagMMAINSTANCE;

constexpr uint32_t kMmaErrSlots = 5;
constexpr size_t kMmaErrTextLen = 2048;

// Records a failed engine call: "<time> err>>name:ret(code)" and a carriage return, the code
// being the engine's last error. Nothing for result 0, and nothing without a global callback,
// a global user value or a name.
void MMACallZevInterfaceError(int32_t iResult, const char *pszName);

// Hands every slot with text to the channel as event 37 (when the channel has a callback and
// the dot-data collect duration is set), then empties the ring and clears the raised flag.
void MMADeliverErrorRing(tagMMAINSTANCE *pstMma);

// A copy of the ring, for tests.
struct MmaErrorRingView {
    char aszSlot[kMmaErrSlots][kMmaErrTextLen];
    uint32_t uiCounter;
    uint8_t bRaised;
};
void MMAReadErrorRing(MmaErrorRingView *pstOut);

#endif
