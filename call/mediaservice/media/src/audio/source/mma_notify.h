#ifndef MMA_NOTIFY_H_
#define MMA_NOTIFY_H_

// The engine's notifications to the audio service.

#include <stdint.h>

#include "zev_audio.h"

// The engine notification callback registered by MMAInit; runs on engine threads.
void NotifyFromZev(const _ZEV_NOTIFY_CALLBACK_STRU *pstNotify);

// Notification 29: switches the receive codec of the channel in the word's upper 16 bits to
// the decoder of the payload type in its lower 16 bits, looked up in the channel's decoder
// list.
void MMASwitchRecvPayloadType(uint32_t uiWord);

#endif
