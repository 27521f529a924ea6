// The session manager: ids and their wrap, the lookups, the references that keep a session
// alive for one call and the deleting thread that destroys it, the adaptation state that
// survives one of two sessions, and several threads at once.
#include <atomic>
#include <thread>
#include <vector>

#include "session_fixture.h"
#include "strategy_fixture.h"

namespace {

using mediatest::kErr;
using mediatest::kInf;
using sessiontest::SessionTest;

class SessionManagerTest : public SessionTest {};

TEST_F(SessionManagerTest, IdsStartAtOneWrapAfterTheLastAndSkipIdsInUse)
{
    struct Row {
        uint32_t counter;             // the seam: the last id given out
        std::vector<uint32_t> alive;  // ids registered before
        std::vector<uint32_t> ids;    // the ids of the next creations
    } const rows[] = {
        {0, {}, {1, 2}},
        {0xFFFFFFFD, {}, {0xFFFFFFFE, 1}},
        {0xFFFFFFFE, {1, 2}, {3, 4}},
        {0xFFFFFFFC, {0xFFFFFFFE, 1}, {0xFFFFFFFD, 2}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.counter);
        CMediaSessionManager m;
        for (uint32_t id : r.alive) {
            m.m_ulSessionCounter = id - 1;
            ASSERT_EQ(m.CreatSession(), id);
        }
        m.m_ulSessionCounter = r.counter;
        for (uint32_t id : r.ids) {
            CMediaSession *pSession = nullptr;
            EXPECT_EQ(m.CreatSession(&pSession), id);
            ASSERT_NE(pSession, nullptr);
            EXPECT_EQ(pSession->m_ulSessionId, id);
            EXPECT_EQ(m.GetSessionById(id), pSession) << "registered";
        }
        EXPECT_EQ(m.m_mapSession.size(), r.alive.size() + r.ids.size());
    }
    // A caller's session is registered as it is.
    CMediaSession *pOwn = new CMediaSession;
    CMediaSession *pGiven = pOwn;
    uint32_t id = Manager().CreatSession(&pGiven);
    EXPECT_EQ(pGiven, pOwn);
    EXPECT_EQ(Manager().GetSessionById(id), pOwn);
}

TEST_F(SessionManagerTest, LookupsByIdPositionAndHandle)
{
    uint32_t id1 = 0, id2 = 0, id3 = 0;
    CMediaSession *s1 = Create(&id1);
    CMediaSession *s2 = Create(&id2);
    CMediaSession *s3 = Create(&id3);
    void *const kAudio = reinterpret_cast<void *>(uintptr_t{0xA0});
    void *const kVideo = reinterpret_cast<void *>(uintptr_t{0xB0});
    void *const kData = reinterpret_cast<void *>(uintptr_t{0xC0});
    s1->SetAudioHandle(kAudio);
    s2->SetVideoHandle(kVideo);
    s3->SetDataHandle(kData);
    s3->SetAudioHandle(kData);
    CMediaSessionManager &m = Manager();

    struct Pos {
        uint32_t index;
        CMediaSession *session;
    } const positions[] = {{0, nullptr}, {1, s1}, {2, s2}, {3, s3}, {4, nullptr}};
    for (const Pos &p : positions) {
        EXPECT_EQ(m.GetSessionByIndex(p.index), p.session) << p.index;
    }

    struct ByHandle {
        void *handle;
        int type;
        uint32_t id;
    } const handles[] = {
        {kAudio, 1, id1},
        {kVideo, 2, id2},
        {kData, 4, id3},
        {kData, 1, id3},
        {kVideo, 1, 0},
        {kAudio, 3, 0},
        {kVideo, 3, 0},
        {nullptr, 3, 0},
        // A null handle matches the first session without one.
        {nullptr, 1, id2},
        {nullptr, 2, id1},
        {nullptr, 4, id1},
    };
    for (const ByHandle &h : handles) {
        EXPECT_EQ(m.GetSessionIdByHandle(h.handle, static_cast<ENUM_MEDIA_TYPE>(h.type)), h.id)
            << h.handle << " type " << h.type;
    }
    EXPECT_EQ(m.GetSessionIdByAudioHandle(kAudio), id1);
    EXPECT_EQ(m.GetSessionIdByVideoHandle(kVideo), id2);

    mediatest::LogCapture log;
    EXPECT_EQ(m.GetSessionById(id2), s2);
    EXPECT_EQ(m.GetSessionById(0), nullptr);
    EXPECT_TRUE(log.Once("ssd is invalid!", kErr));
    EXPECT_EQ(m.GetSessionById(99), nullptr);
    EXPECT_TRUE(log.Once("session is null!", kErr));
    EXPECT_FALSE(m.AcquireSessionById(99));
    EXPECT_FALSE(m.AcquireSessionByPtr(&log)) << "not a session";
    EXPECT_EQ(m.AcquireSessionByPtr(s3).Get(), s3);

    log.Clear();
    m.DeleteSession(0);
    EXPECT_TRUE(log.Once("ssd is invalid!", kErr));
    m.DeleteSession(99);
    EXPECT_TRUE(log.Once("ssd[99] is not in map do not need delete!", kErr));
    EXPECT_EQ(m.m_mapSession.size(), 3u);
}

TEST_F(SessionManagerTest, WhetherAnotherSessionHasAMediumOpen)
{
    uint32_t own = 0, other = 0;
    CMediaSession *pOwn = Create(&own);
    CMediaSession *pOther = Create(&other);
    CMediaSessionManager &m = Manager();
    struct Row {
        uint32_t ownMask, otherMask;
        uint32_t id;
        int type;
        uint32_t exists;
    } const rows[] = {
        {1, 0, own, 1, 0}, {1, 1, own, 1, 1},        {1, 2, own, 1, 0},   {0, 2, own, 2, 1},
        {0, 4, own, 4, 1}, {0, 7, own, 4, 1},        {1, 0, other, 1, 1}, {0, 0, 0, 1, 0},
        {3, 3, 0, 2, 1},   {1, 1, 0xFFFFFFFF, 1, 0},
    };
    for (const Row &r : rows) {
        pOwn->m_uiOpenedMediaMask = r.ownMask;
        pOther->m_uiOpenedMediaMask = r.otherMask;
        EXPECT_EQ(m.IsExistSessionExcludeID(r.id, static_cast<ENUM_MEDIA_TYPE>(r.type)), r.exists)
            << r.ownMask << " " << r.otherMask << " id " << r.id << " type " << r.type;
    }
    mediatest::LogCapture log;
    EXPECT_EQ(m.IsExistSessionExcludeID(own, MEDIA_TYPE_VIDEO), 0u);
    EXPECT_TRUE(
        log.Once("session is iSessionId: " + std::to_string(own) + ". session map size: 2", kInf));
    EXPECT_TRUE(log.Once(
        "not exist other session, exclude iSessionId: [" + std::to_string(own) + "]  ", kInf));
    CMediaSessionManager empty;
    EXPECT_EQ(empty.IsExistSessionExcludeID(1, MEDIA_TYPE_AUDIO), 0u);
    EXPECT_TRUE(log.Once("ssd is invalid!", kErr));
}

// A delete asked on one thread waits for the reference another thread holds; the session is
// unregistered at once and destroyed on the deleting thread, post-closes included.
TEST_F(SessionManagerTest, AReferenceDelaysTheDestructionThatADeleteAsked)
{
    StartBoth();
    uint32_t id = 0;
    CMediaSession *pSession = Create(&id);
    CMediaSessionManager &m = Manager();
    CMediaSessionRef ref = m.AcquireSessionById(id);
    ASSERT_EQ(ref.Get(), pSession);
    CMediaSessionRef moved(std::move(ref));
    EXPECT_FALSE(ref);
    svcprobe::Reset();

    std::atomic<pid_t> deleter{0};
    std::thread t([&] {
        deleter = msgtest::ThreadId();
        m.DeleteSession(id);
    });
    ASSERT_TRUE(nuvtest::Eventually([&] { return !m.AcquireSessionByPtr(pSession); }));
    EXPECT_FALSE(m.AcquireSessionById(id));
    EXPECT_EQ(m.GetSessionById(id), nullptr);
    EXPECT_TRUE(svcprobe::CallsOf("MMAPxtUninitSubTunnel").empty()) << "still alive";
    EXPECT_EQ(moved->m_ulSessionId, id);
    moved.Reset();
    t.join();
    std::vector<svcprobe::CallRecord> ends = svcprobe::CallsOf("MMAPxtUninitSubTunnel");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].tid, deleter.load());
    EXPECT_EQ(svcprobe::CallsOf("MMVPxtUninitSubTunnel").at(0).tid, deleter.load());
}

// A reference kept past the bound: the delete returns, the session waits aside and the next
// delete destroys it.
TEST_F(SessionManagerTest, ASessionStillReferencedAfterTheBoundIsDestroyedLater)
{
    uint32_t id = 0, other = 0;
    Create(&id);
    Create(&other);
    CMediaSessionManager &m = Manager();
    m.m_uiDeleteWaitMs = 20;
    CMediaSessionRef ref = m.AcquireSessionById(id);
    mediatest::LogCapture log;
    m.DeleteSession(id);
    EXPECT_TRUE(log.Once("ssd[" + std::to_string(id) + "] still in use after 20 ms", kErr));
    EXPECT_TRUE(log.With("CMediaSession will destroy!").empty());
    EXPECT_FALSE(m.AcquireSessionById(id));
    ref.Reset();
    m.DeleteSession(other);
    EXPECT_EQ(log.With("CMediaSession will destroy!").size(), 2u);
}

// Deleting one of two sessions ends neither the other's facade nor its callback.
TEST_F(SessionManagerTest, TheSurvivorsStrategyKeepsWorkingWhenASessionGoes)
{
    uint32_t id1 = 0, id2 = 0;
    CMediaSession *pSurvivor = Create(&id1);
    Create(&id2);
    strategytest::SetDefaultParams();
    strategytest::Recorder rec;
    ASSERT_EQ(
        pSurvivor->m_pStrategy->Strategy_RegisterCallBack(&rec, &strategytest::Recorder::Callback),
        0u);
    Manager().DeleteSession(id2);
    mediatest::LogCapture log;
    tagSTRATEGY_S_UP_STREAM_INFO set = strategytest::Requests({{1, 1280, 720, 0}});
    EXPECT_EQ(pSurvivor->m_pStrategy->StrategySetAllUpStream(&set), 0u);
    EXPECT_FALSE(rec.OfType(STRATEGY_CB_UPDATE_UP_STREAM).empty());
    EXPECT_TRUE(log.With("g_bSvcStrategyInit is false").empty());
}

// Four threads create, look up, pin and delete sessions of their own and of each other.
TEST_F(SessionManagerTest, ThreadsCreateLookUpPinAndDelete)
{
    CMediaSessionManager &m = Manager();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&m, &failures] {
            for (int i = 0; i < 25; ++i) {
                CMediaSession *pSession = nullptr;
                const uint32_t id = m.CreatSession(&pSession);
                {
                    CMediaSessionRef own = m.AcquireSessionById(id);
                    failures += own.Get() != pSession;
                    // Another thread's session, pinned while that thread may delete it.
                    CMediaSessionRef near = m.AcquireSessionById(id - 1);
                    failures += near && near->m_ulSessionId != id - 1;
                    failures += m.AcquireSessionByPtr(pSession).Get() != pSession;
                }
                (void)m.IsExistSessionExcludeID(id, MEDIA_TYPE_AUDIO);
                (void)m.GetSessionIdByAudioHandle(nullptr);
                (void)m.GetSessionByIndex(1);
                m.DeleteSession(id);
            }
        });
    }
    for (std::thread &t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(m.m_mapSession.empty());
}

}  // namespace
