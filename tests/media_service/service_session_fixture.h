#ifndef SERVICE_SESSION_FIXTURE_H_
#define SERVICE_SESSION_FIXTURE_H_

// The service's own sessions: a test starts from the default configuration, creates sessions
// through the service, and they are deleted, and the configuration put back, when it ends.

#include <vector>

#include "MediaServiceConfig.h"
#include "MediaSessionImpl.h"
#include "MediaSessionManager.h"
#include "service_fixture.h"

namespace svcsession {

class ServiceSessionTest : public svctest::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        saved_ = *Svc()->GetConfigPtr();
        // Whatever an earlier test's start left (a start writes the enable words), each test
        // begins from the configuration a loaded library has.
        const CMediaServiceConfig defaults;
        Svc()->SetConfig(&defaults);
    }
    void TearDown() override
    {
        for (uint32_t id : ids_) {
            Svc()->DeleteSession(id);
        }
        Svc()->SetConfig(&saved_);
        ServiceTest::TearDown();
    }
    static CMediaService *Svc() { return svctest::Service(); }
    // A session made by CreateSession, deleted after the test.
    uint32_t NewSession()
    {
        unsigned int id = 0;
        EXPECT_EQ(Svc()->CreateSession(id), 0);
        ids_.push_back(id);
        return id;
    }
    static CMediaSession *Session(uint32_t id) { return Svc()->GetSessionById(id); }

    CMediaServiceConfig saved_;
    std::vector<uint32_t> ids_;
};

}  // namespace svcsession

#endif
