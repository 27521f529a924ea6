#ifndef MEDIA_CAPS_QUERY_H_
#define MEDIA_CAPS_QUERY_H_

/* What the capability queries of audio and video control share: the text of a service record's
 * field and the number of entries a query walks; and a text into a host record's field. */

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "MediaServiceLog.h"
#include "nuv_safe.h"

/* A character field that the service need not have terminated: up to its terminator, within
 * the field. */
template <size_t N>
std::string MediaFieldText(const char (&acField)[N])
{
    return std::string(acField, strnlen(acField, N));
}

/* A text into a host field: refused (the field left empty) when it does not fit whole. */
template <size_t N>
void MediaCopyField(char (&acField)[N], const std::string &rText)
{
    if (nuv_strcpy_s(acField, N, rText.c_str()) != 0) {
        acField[0] = '\0';
    }
}

/* The number of entries to walk for a count the service reported: one the list's count or
 * index cannot hold is cut to ulMax (logged), so the count stays equal to the entries. */
inline uint32_t MediaWalkableCount(uint32_t ulCount, uint32_t ulMax)
{
    if (ulCount <= ulMax) {
        return ulCount;
    }
    MEDIASERVICE_LOG(E_LOG_ERROR, "codec count %u above %u, the first %u taken", ulCount, ulMax,
                     ulMax);
    return ulMax;
}

#endif
