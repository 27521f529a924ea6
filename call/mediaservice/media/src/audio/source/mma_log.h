#ifndef MMA_LOG_H_
#define MMA_LOG_H_

// Log statements of the audio service: media log channel 0 ("NuvAudio"), source "audio".
// Addresses are masked before they reach a statement (nuv_filter_ipaddr_str).

#include "media_log.h"

#define MMA_LOG_AT(fileLevel, hostLevel, fmt, ...) \
    MEDIA_LOG_SRC_AT(MEDIA_LOG_AUDIO, "audio", fileLevel, hostLevel, fmt, ##__VA_ARGS__)

#define MMA_LOG_ERR(fmt, ...) MMA_LOG_AT(E_LOG_ERROR, 3u, fmt, ##__VA_ARGS__)
#define MMA_LOG_WARN(fmt, ...) MMA_LOG_AT(E_LOG_WARNING, 4u, fmt, ##__VA_ARGS__)
#define MMA_LOG_INFO(fmt, ...) MMA_LOG_AT(E_LOG_INFO, 6u, fmt, ##__VA_ARGS__)
#define MMA_LOG_DBG(fmt, ...) MMA_LOG_AT(E_LOG_DEBUG, 7u, fmt, ##__VA_ARGS__)

// The debug line that closes most public functions.
#define MMA_LOG_RETURN() MMA_LOG_DBG("RETURN")

#endif
