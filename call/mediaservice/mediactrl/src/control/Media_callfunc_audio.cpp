// Binding of the audio service library by file name.
#include "Media_callfunc_audio.h"

#include "MediaBind.h"

#define MEDIA_DEFINE_PFN(name) decltype(&name) pfn##name = nullptr;
MEDIA_AUDIO_BIND_LIST(MEDIA_DEFINE_PFN)
#undef MEDIA_DEFINE_PFN

namespace {

struct AudioLibrary {
    static constexpr char kFile[] = "libZEV_SVC_Audio.so";
    static constexpr char kAlready[] = "already load Audio lib";
    static constexpr char kOpenFail[] = "load audio lib %s fail :%d.";
    static constexpr char kOpened[] = "load audio lib hLibAudio is %p";
    static constexpr char kBound[] = "---now load %s--- succ!";

    /* hLibAudio: the handle dlopen gave, null while the library is not bound. */
    static void *&Handle()
    {
        static void *s_hLib = nullptr;
        return s_hLib;
    }
    static const char *Bind(void *hLib)
    {
        MEDIA_AUDIO_BIND_LIST(MEDIA_BIND_PFN)
        return nullptr;
    }
    static void Clear() { MEDIA_AUDIO_BIND_LIST(MEDIA_CLEAR_PFN) }
};

}  // namespace

int MediaLoadAudio(void)
{
    return MediaLoadServiceLibrary<AudioLibrary>();
}

int MediaunLoadAudio(void)
{
    return MediaUnloadServiceLibrary<AudioLibrary>();
}
