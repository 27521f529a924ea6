#ifndef I_MEDIA_SERVICE_H_
#define I_MEDIA_SERVICE_H_

/* The interface of the media service: the operations reached through its table (GetMediaService
 * hands out the service). Results follow the service's convention: 0 success, -1 a missing
 * object or argument (an unknown session), any other value passed on from a service library or
 * a control object. */

class IMediaService {
public:
    /* A new session with the service's templates; its id into uiSessionId. 0 or -1. */
    virtual int CreateSession(unsigned int &uiSessionId) = 0;
    virtual void DeleteSession(unsigned int uiSessionId) = 0;
    virtual int SetMixingAudio(unsigned int uiSessionId, unsigned int uiMixing) = 0;
    /* The session's mixing flag; 0 for an unknown session. */
    virtual int GetMixingAudio(unsigned int uiSessionId) = 0;
    /* Always 0: the key frame is not asked for here. */
    virtual int SendKeyFrame(unsigned int uiSessionId, int iValue) = 0;
    /* A TMMBR from the far end; stream kind 1 auxiliary video, else main video. */
    virtual int RecvTmmbr(unsigned int uiSessionId, int iStreamKind, unsigned int uiBandwidth) = 0;

protected:
    ~IMediaService() = default;
};

#endif
