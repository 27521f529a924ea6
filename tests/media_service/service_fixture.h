#ifndef SERVICE_FIXTURE_H_
#define SERVICE_FIXTURE_H_

// The media service against the probe service libraries, with the bus monitor on a thread of
// its own. Each test starts from the state of a freshly loaded library: no log settings, no
// hooks, nothing bound; the service is stopped and the libraries unbound afterwards.

#include <gtest/gtest.h>

#include <dirent.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "MediaAudio.h"
#include "MediaLogSwitch.h"
#include "MediaMsg.h"
#include "MediaServiceConfig.h"
#include "MediaServiceGlobal.h"
#include "MediaServiceImpl.h"
#include "MediaServiceLogSwitch.h"
#include "MediaSessionImpl.h"
#include "MediaServiceNotify.h"
#include "MediaVideo.h"
#include "Media_callfunc_audio.h"
#include "Media_callfunc_video.h"
#include "media_log_capture.h"
#include "msg_test_util.h"
#include "nuv_test_files.h"
#include "probe_journal.h"

namespace svctest {

inline _MediaInit MakeInit(uint32_t audio, uint32_t video, const char *user = "",
                           const char *device = "")
{
    _MediaInit init;
    memset(&init, 0, sizeof(init));
    init.uiAudioEnable = audio;
    init.uiVideoEnable = video;
    strncpy(init.acUserID, user, sizeof(init.acUserID) - 1);
    strncpy(init.acDeviceName, device, sizeof(init.acDeviceName) - 1);
    return init;
}

// Kernel ids of this process's threads whose name (comm) is `name`.
inline std::vector<pid_t> TasksNamed(const std::string &name)
{
    std::vector<pid_t> found;
    DIR *dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return found;
    }
    while (struct dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        std::string comm = nuvtest::ReadFile(std::string("/proc/self/task/") + e->d_name + "/comm");
        if (!comm.empty() && comm.back() == '\n') {
            comm.pop_back();
        }
        if (comm == name) {
            found.push_back(static_cast<pid_t>(atoi(e->d_name)));
        }
    }
    closedir(dir);
    return found;
}

// Entries of /proc/self/task: the threads of this process (and its "." and "..").
inline size_t TaskCount()
{
    size_t n = 0;
    DIR *dir = opendir("/proc/self/task");
    while (dir != nullptr && readdir(dir) != nullptr) {
        ++n;
    }
    if (dir != nullptr) {
        closedir(dir);
    }
    return n;
}

inline bool TaskExists(pid_t tid)
{
    return access(("/proc/self/task/" + std::to_string(tid)).c_str(), F_OK) == 0;
}

// The audio thread's name as the kernel keeps it: 15 characters.
constexpr char kAudioThreadName[] = "MediaMainProces";

inline CMediaService *Service()
{
    return GetMediaServiceGlobal()->m_pMediaService;
}

// The engine channel of a session's audio, once the posted open has made it.
inline int32_t AudioChannelOf(uint32_t id)
{
    void *handle = Service()->GetSessionById(id)->GetAudioHandle();
    uint32_t channel = 0;
    EXPECT_TRUE(nuvtest::Eventually([&] {
        return Service()->GetAudioPtr()->GetChannel(handle, &channel) == 0 &&
               static_cast<int32_t>(channel) >= 0;
    }));
    return static_cast<int32_t>(channel);
}

inline CMediaMsg &MediaMsg()
{
    return *GetMediaServiceGlobal()->m_pMediaMsg;
}

// Puts back what a log switch, a start, a configuration or a registration of an earlier test
// left (a start writes its enable words into the configuration, which outlives it).
inline void ResetServiceState()
{
    const CMediaServiceConfig atLoad;
    Service()->SetConfig(&atLoad);
    CMediaLogSwitch defaults;
    Service()->OnSupportLogSwitch(&defaults);  // empties the engine log folder
    memset(&g_stServiceLogSwitch, 0, sizeof(g_stServiceLogSwitch));
    memset(&g_ZEVLogParams, 0, sizeof(g_ZEVLogParams));
    CAudio::SetAudioITMSGCallback(nullptr);
    CVideo::SetVideoITMSGCallback(nullptr);
    Service()->SetNotifyCallback(nullptr);
    Service()->GetAudioPtr()->m_strZevVersion.clear();
}

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        svcprobe::Reset();
        ResetServiceState();
        m_monitor = std::make_unique<msgtest::Monitor>();
        ASSERT_TRUE(m_monitor->Running());
    }
    void TearDown() override
    {
        svcprobe::Reset();  // lets held calls go
        // Whatever a test left running ends before the monitor does.
        if (m_started || CMediaMsg::IsAudioThreadAlive() || CMediaMsg::IsVideoThreadAlive()) {
            Stop();
        }
        MediaunLoadAudio();
        MediaunLoadVideo();
        m_monitor.reset();
    }
    // MEDIA_Init and MEDIA_Uninit hold the service mutex around the start and the stop.
    uint32_t Start(const _MediaInit &init)
    {
        MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
        m_started = true;
        return Service()->MediaServiceInit(&init);
    }
    // Starts audio and video and waits for the start's last step, the network adaptation
    // switch that the video thread runs.
    void StartBoth()
    {
        ASSERT_EQ(Start(MakeInit(1, 1)), 0u);
        ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableNetAte", 1));
    }
    uint32_t Stop()
    {
        MediaLocker lock(GetMediaServiceGlobal()->m_Mutex);
        m_started = false;
        return Service()->MediaServiceUnInit();
    }

    std::unique_ptr<msgtest::Monitor> m_monitor;
    bool m_started = false;
};

}  // namespace svctest

#endif
