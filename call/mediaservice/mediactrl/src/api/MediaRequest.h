#ifndef MEDIA_REQUEST_H_
#define MEDIA_REQUEST_H_

/* What the request objects share, and the request classes that are declared for the media
 * API but made by no operation: each has a result word, a constructor and a destructor, and
 * leaves Parse and Result abstract. The requests that are made are in MediaRequestAudio.h and
 * MediaRequestVideo.h (with CGetDataCaps and CSetDataCaps, which can be made). */

#include <stdint.h>

/* The constructor, the two destructors, Parse and Result of a request that is made. */
#define MEDIA_REQUEST_BASICS(Class)   \
    Class();                          \
    virtual ~Class();                 \
    virtual int Parse(void *pvParam); \
    virtual void Result(void *pvParam)

/* Parse returns 0 without reading its argument; Result does nothing. */
#define MEDIA_REQUEST_PARSE_RESULT(Class) \
    int Class::Parse(void *)              \
    {                                     \
        return 0;                         \
    }                                     \
    void Class::Result(void *) {}

#define MEDIA_DECLARED_REQUEST(Class)           \
    class Class {                               \
    public:                                     \
        Class();                                \
        virtual ~Class();                       \
        virtual int Parse(void *pvParam) = 0;   \
        virtual void Result(void *pvParam) = 0; \
        int32_t m_iResult;                      \
    }

MEDIA_DECLARED_REQUEST(CMediaParserCommon);
MEDIA_DECLARED_REQUEST(CSetFecCaps);
MEDIA_DECLARED_REQUEST(CPauseRecord);
MEDIA_DECLARED_REQUEST(CVideoSnap);
MEDIA_DECLARED_REQUEST(CVideoStartRecord);
MEDIA_DECLARED_REQUEST(CVideoStopRecord);
MEDIA_DECLARED_REQUEST(CGrabScreen);
MEDIA_DECLARED_REQUEST(CEndGrabScreen);
MEDIA_DECLARED_REQUEST(CSynthesizeCamera);
MEDIA_DECLARED_REQUEST(CGetRecycleStatus);
MEDIA_DECLARED_REQUEST(CSetRecycleStatus);
MEDIA_DECLARED_REQUEST(CGetAudioRoute);
MEDIA_DECLARED_REQUEST(CVoiceMsgOperation);
MEDIA_DECLARED_REQUEST(CVibrate);
MEDIA_DECLARED_REQUEST(CSystemInit);

#endif
