#ifndef API_FIXTURE_H_
#define API_FIXTURE_H_

// The media API over the service fixture: each test starts with the layer stopped, no host
// callbacks and an empty play-file list, and stops the layer at its end. The host of the
// notification callbacks is notify_host.h's, which hands raw events back through the API.

#include "MediaCallBack.h"
#include "notify_host.h"
#include "nuv_media_api.h"
#include "service_fixture.h"

namespace apitest {

class ApiTest : public svctest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        Media_setNotifyCallback(nullptr, 0, nullptr);
        Media_setNotifyCallback(nullptr, 1, nullptr);
        MediaPlayFileListClear();
    }
    void TearDown() override
    {
        EXPECT_EQ(MEDIA_Uninit(), MEDIA_RET_OK);
        Media_setNotifyCallback(nullptr, 0, nullptr);
        Media_setNotifyCallback(nullptr, 1, nullptr);
        ServiceTest::TearDown();
    }
};

// The event id of a raw notification the host received.
inline uint32_t RawEvent(const notifytest::Received &r)
{
    return MediaNtfRead<tagMEDIA_NTF_RAW_EVENT>(r.record).uiEventId;
}

}  // namespace apitest

#endif
