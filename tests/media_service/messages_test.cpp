// The media messages: the synchronous channel query, the size limit, the control handlers'
// messages and the refusal of handlers that are not the class's own.
#include <algorithm>
#include <atomic>
#include <thread>

#include "service_fixture.h"

namespace {

using mediatest::kErr;
using svcprobe::CallRecord;
using svctest::ServiceTest;

class MessagesTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        StartBoth();
    }
    // Posts one more network-adaptation switch and waits for it: everything posted to the video
    // thread before it has been handled.
    static void DrainVideo()
    {
        size_t done = svcprobe::CallsOf("MMVEnableNetAte").size();
        svctest::Service()->GetVideoPtr()->EnableNetAte(7);
        ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableNetAte", done + 1));
    }
    // The same for the audio thread, through audio engine event 20.
    static void DrainAudio()
    {
        size_t done = svcprobe::CallsOf("MMADoZevNotify").size();
        tagMMAZEVNOTIFY notify{};
        CMediaService::OnAudioCallBack(nullptr, 20, svctest::Service()->GetAudioPtr(), &notify,
                                       sizeof(notify));
        ASSERT_TRUE(svcprobe::WaitCalls("MMADoZevNotify", done + 1));
    }
};

// A handle above 32 bits shows that the whole pointer travels in the message.
void *const kHandle = reinterpret_cast<void *>(static_cast<uintptr_t>(0x5A5A5A5A5A5A5A5Aull));

TEST_F(MessagesTest, GetChannelIsAnsweredOnTheCallersThread)
{
    struct Row {
        int64_t result;
        int32_t channel;
        int expected;
        uint32_t expectedChannel;
    } const rows[] = {
        {0, 77, 0, 77}, {1, 0, -1, 0},  // an unknown handle: "msg return fail"
    };
    CAudio *audio = svctest::Service()->GetAudioPtr();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.result);
        svcprobe::Reset();
        svcprobe::SetResult("MMAGetChannel", r.result);
        const auto *p = reinterpret_cast<const uint8_t *>(&r.channel);
        svcprobe::SetOutput("MMAGetChannel", 1, 0, std::vector<uint8_t>(p, p + sizeof(r.channel)));
        mediatest::LogCapture log;
        uint32_t channel = 12345;
        EXPECT_EQ(audio->GetChannel(kHandle, &channel), r.expected);
        EXPECT_EQ(channel, r.expectedChannel);
        std::vector<CallRecord> calls = svcprobe::CallsOf("MMAGetChannel");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].tid, msgtest::ThreadId());
        EXPECT_EQ(calls[0].Arg<void *>(0), kHandle);
        EXPECT_EQ(log.With("msg return fail").size(), r.expected == 0 ? 0u : 1u);
        EXPECT_EQ(log.With("sends msg to itself using SynSend").size(), 1u);
    }
    EXPECT_EQ(audio->GetChannel(kHandle, nullptr), -1);
}

// The query does not wait for the audio thread: it runs beside it.
TEST_F(MessagesTest, GetChannelIsAnsweredWhileTheAudioThreadIsBusy)
{
    svcprobe::Hold("MMADoZevNotify");
    tagMMAZEVNOTIFY notify{};
    CMediaService::OnAudioCallBack(nullptr, 20, svctest::Service()->GetAudioPtr(), &notify,
                                   sizeof(notify));
    ASSERT_TRUE(svcprobe::WaitHeld("MMADoZevNotify"));
    uint32_t channel = 0;
    EXPECT_EQ(svctest::Service()->GetAudioPtr()->GetChannel(kHandle, &channel), 0);
    svcprobe::Release("MMADoZevNotify");
}

TEST_F(MessagesTest, AMessageHoldsAtMost10180DataBytes)
{
    std::vector<uint8_t> data(10181, 0x5C);
    tagMMAZEVNOTIFY first{};
    memcpy(&data[0], &first, sizeof(first));
    mediatest::LogCapture log;
    const CMediaMsg &msg = svctest::MediaMsg();
    auto send = [&msg, &data](uint32_t length) {
        return msg.MediaMsgAsynSend(MEDIA_MSG_AUDIO_DO_ZEV_NTF, 0, 0, 20, 0, data.data(), length,
                                    MEDIA_MSG_MODULE_AUDIO, 0, MEDIA_MSG_MODULE_AUDIO, 1, 3);
    };
    EXPECT_EQ(send(10180), 0);
    EXPECT_EQ(send(10181), -1);
    EXPECT_TRUE(log.Once("msg size err(10241 too large)", kErr));
    // No data pointer means no data, whatever the length says.
    EXPECT_EQ(msg.MediaMsgAsynSend(MEDIA_MSG_ASYN_AUDIO_OPENSTREAM, 0, 0, 0, 0, nullptr, 20000,
                                   MEDIA_MSG_MODULE_AUDIO, 0, MEDIA_MSG_MODULE_AUDIO, 1, 3),
              0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMADoZevNotify", 1));

    // Through the post-to-thread hook the caller's block loses a pointer and 4 bytes of that.
    uint32_t block = 10180 - sizeof(MEDIA_PFN_POSTED) - 4;
    std::vector<uint8_t> payload(block + 1);
    EXPECT_EQ(CVideo::VideoAsynMsgCall(&CVideo::vidEnableNetAte, 3, 0, payload.data(), block), 0u);
    EXPECT_EQ(CVideo::VideoAsynMsgCall(&CVideo::vidEnableNetAte, 4, 0, payload.data(), block + 1),
              1u);
    ASSERT_TRUE(svcprobe::WaitCalls("MMVEnableNetAte", 2));
    EXPECT_EQ(svcprobe::CallsOf("MMVEnableNetAte").at(1).Arg<int>(0), 3);
}

int g_foreignRuns = 0;
void ForeignHandler(uint32_t, uint32_t, void *)
{
    ++g_foreignRuns;
}

// A message 138 or 141 runs only a handler of the class it reaches; any other address, or none,
// is logged and nothing runs.
TEST_F(MessagesTest, PostsOfForeignOrNullHandlersRunNothing)
{
    mediatest::LogCapture log;
    struct Row {
        uint32_t id, subId;
        MEDIA_PFN_POSTED handler;
        const char *line;
    } const rows[] = {
        {MEDIA_MSG_ASYN_AUDIO, 1, &ForeignHandler, "is not an audio handler!"},
        {MEDIA_MSG_ASYN_AUDIO, 1, nullptr, "audio pfnAsynFuncHandle is null!"},
        {MEDIA_MSG_ASYN_AUDIO, 1, &CVideo::vidEnableNetAte, "is not an audio handler!"},
        {MEDIA_MSG_ASYN_VIDEO, 2, &ForeignHandler, "is not a video handler!"},
        {MEDIA_MSG_ASYN_VIDEO, 2, nullptr, "video pfnAsynFuncHandle is null!"},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(CMediaService::MediaSendAsynMsgToSelfCallBack(r.id, r.handler, 0, 0, nullptr, 0,
                                                                r.subId),
                  0u);
    }
    DrainAudio();
    DrainVideo();
    EXPECT_EQ(g_foreignRuns, 0);
    EXPECT_EQ(svcprobe::CallsOf("MMVEnableNetAte").size(), 2u);  // the start's and the drain's
    for (const Row &r : rows) {
        EXPECT_FALSE(log.With(r.line).empty()) << r.line << log.Dump();
    }
}

// What the control handlers make of the other messages.
TEST_F(MessagesTest, ControlHandlersAnswerTheirMessagesAndLogUnknownIds)
{
    mediatest::LogCapture log;
    const CMediaMsg &msg = svctest::MediaMsg();
    auto post = [&msg](const char *module, uint32_t subId, uint32_t id) {
        EXPECT_EQ(msg.MediaMsgAsynSend(id, 0, 0, 0, 0, nullptr, 0, module, 0, module, subId, 3), 0);
    };
    post(MEDIA_MSG_MODULE_VIDEO, 2, 109);
    post(MEDIA_MSG_MODULE_VIDEO, 2, 111);
    post(MEDIA_MSG_MODULE_VIDEO, 2, 108);
    post(MEDIA_MSG_MODULE_AUDIO, 1, MEDIA_MSG_ASYN_AUDIO_OPENSTREAM);
    post(MEDIA_MSG_MODULE_VIDEO, 2, MEDIA_MSG_ASYN_VIDEO_OPENSTREAM);
    post(MEDIA_MSG_MODULE_AUDIO, 0, 999);  // sub-id 0 ignores what reaches it
    DrainVideo();
    DrainAudio();
    std::vector<mediatest::LogLine> unknown = log.With("Error App Msg ID=");
    std::vector<std::string> texts;
    for (const auto &l : unknown) {
        texts.push_back(l.text.substr(l.text.find("Error App Msg ID=")));
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Error App Msg ID=0x6c"})) << log.Dump();
    // Messages 139 and 142 go on to the RTC media layer, which refuses a message without its
    // object.
    EXPECT_EQ(log.With("ProcessOSAKMsg input para error!").size(), 2u) << log.Dump();

    // Video engine event 20 goes back to the video service with a copy of its data.
    const uint8_t event[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    svcprobe::CopyRecord("MMVDoZevNotify", 0, sizeof(event));
    uint8_t copy[sizeof(event)];
    memcpy(copy, event, sizeof(event));
    EXPECT_EQ(CMediaService::OnVideoCallBack(kHandle, 20, svctest::Service()->GetVideoPtr(), copy,
                                             sizeof(copy)),
              0);
    ASSERT_TRUE(svcprobe::WaitCalls("MMVDoZevNotify", 1));
    CallRecord notify = svcprobe::CallsOf("MMVDoZevNotify").at(0);
    EXPECT_EQ(notify.copies.at(0), std::vector<uint8_t>(event, event + sizeof(event)));
    EXPECT_EQ(notify.tid, svcprobe::CallsOf("MMVEnableNetAte").at(0).tid);
}

// Message 110 is answered on the caller's thread with MMVRecordEx's result and the record.
TEST_F(MessagesTest, RecordExIsAnsweredWithTheResultAndTheRecord)
{
    svcprobe::SetResult("MMVRecordEx", 5);
    tagMMVRECORDEXPARAMS record{};
    strcpy(record.acFileName, "/tmp/record.mp4");
    record.hMmv = kHandle;
    tagMMVRECORDEXPARAMS *address = &record;
    MSG_S_Block *resp = nullptr;
    ASSERT_EQ(svctest::MediaMsg().MediaMsgSynSend(MEDIA_MSG_VIDEO_RECORD_EX, 0, 0, 0, 0, &address,
                                                  sizeof(address), MEDIA_MSG_MODULE_VIDEO, 0,
                                                  MEDIA_MSG_MODULE_VIDEO, 2, 6000, &resp),
              0u);
    const tag_MEDIA_MSG *answer = CMediaMsg::MediaMsgOf(resp);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->ulFreeWord, 5u);
    ASSERT_EQ(answer->ulDataLen, sizeof(record));
    EXPECT_EQ(memcmp(answer->aucData, &record, sizeof(record)), 0);
    EXPECT_EQ(svctest::MediaMsg().MediaMsgSynRespFree(resp), 0u);
    std::vector<CallRecord> calls = svcprobe::CallsOf("MMVRecordEx");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].tid, msgtest::ThreadId());
    EXPECT_EQ(calls[0].Arg<tagMMVRECORDEXPARAMS *>(0), &record);
    EXPECT_EQ(calls[0].Arg<void *>(1), kHandle);
}

}  // namespace
