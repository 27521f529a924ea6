#ifndef RECORD_READER_H_
#define RECORD_READER_H_

// A small library built the way the service libraries are: it sees only the services'
// public headers, is compiled on its own and exports plain functions. Each reader describes
// the record it is handed as "field=value" lines (texts as they stand, numbers in decimal,
// pointer-sized fields in hexadecimal, arrays as comma-separated values) into the caller's
// buffer, and returns the length of the whole description (which may exceed the buffer).

#include <stddef.h>

#include "mma_records.h"
#include "mmv_records.h"

#define RECORD_READER_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

RECORD_READER_API size_t ReadAudioOpenParams(const tagMMAOPENPARAMS *pstParams, char *pszOut,
                                             size_t outSize);
RECORD_READER_API size_t ReadVideoOpenParams(const tagMMVOPENPARAMS *pstParams, char *pszOut,
                                             size_t outSize);

#ifdef __cplusplus
}
#endif

#endif
