#ifndef SESSION_FIXTURE_H_
#define SESSION_FIXTURE_H_

// Sessions and session managers of the tests' own, beside the service (not started unless a
// test starts it). A manager made here deletes what a test left in it.

#include <memory>

#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "service_fixture.h"

namespace sessiontest {

class SessionTest : public svctest::ServiceTest {
protected:
    void TearDown() override
    {
        manager_.reset();
        ServiceTest::TearDown();
    }
    CMediaSessionManager &Manager()
    {
        if (!manager_) {
            manager_ = std::make_unique<CMediaSessionManager>();
        }
        return *manager_;
    }
    // A registered session and its id.
    CMediaSession *Create(uint32_t *pId = nullptr)
    {
        CMediaSession *pSession = nullptr;
        uint32_t id = Manager().CreatSession(&pSession);
        if (pId != nullptr) {
            *pId = id;
        }
        return pSession;
    }

    std::unique_ptr<CMediaSessionManager> manager_;
};

}  // namespace sessiontest

#endif
