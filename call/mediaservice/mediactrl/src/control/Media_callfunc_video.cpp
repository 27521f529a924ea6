// Binding of the video service library by file name.
#include "Media_callfunc_video.h"

#include "MediaBind.h"

#define MEDIA_DEFINE_PFN(name) decltype(&name) pfn##name = nullptr;
MEDIA_VIDEO_BIND_LIST(MEDIA_DEFINE_PFN)
#undef MEDIA_DEFINE_PFN

namespace {

struct VideoLibrary {
    static constexpr char kFile[] = "libZEV_SVC_Video.so";
    static constexpr char kAlready[] = "already load Video lib";
    static constexpr char kOpenFail[] = "load Video lib %s fail: %d.";
    static constexpr char kOpened[] = "load video lib hLibVideo is %p";
    static constexpr char kBound[] = "---now load %s lib--- succ!";

    /* hLibVideo: the handle dlopen gave, null while the library is not bound. */
    static void *&Handle()
    {
        static void *s_hLib = nullptr;
        return s_hLib;
    }
    static const char *Bind(void *hLib)
    {
        MEDIA_VIDEO_BIND_LIST(MEDIA_BIND_PFN)
        return nullptr;
    }
    static void Clear() { MEDIA_VIDEO_BIND_LIST(MEDIA_CLEAR_PFN) }
};

}  // namespace

int MediaLoadVideo(void)
{
    return MediaLoadServiceLibrary<VideoLibrary>();
}

int MediaunLoadVideo(void)
{
    return MediaUnloadServiceLibrary<VideoLibrary>();
}
