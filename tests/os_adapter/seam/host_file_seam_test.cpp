// Files a host names that do not answer, held at the reading or writing thread's gate as a
// mount that hangs would hold them: the caller's wait ends at its bound, the file is left to
// its thread, and the threads such files take are bounded.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

#include "nuv_test_files.h"
#include "osak_host_file.h"
#include "osak_host_file_gate.h"

namespace {

// Holds every reader at the gate while held; counts the readers that reached it.
class Gate {
public:
    static Gate &Get()
    {
        static Gate s_gate;
        return s_gate;
    }
    static void Pass(const char *pcPath)
    {
        Gate &g = Get();
        std::unique_lock<std::mutex> lock(g.mu_);
        if (std::string(pcPath).find(g.only_) == std::string::npos) {
            return;
        }
        ++g.entered_;
        g.cv_.notify_all();
        g.cv_.wait(lock, [&] { return !g.held_; });
    }
    // Holds the files whose path holds `only` (every file for an empty text) until let go.
    void Hold(bool held, const std::string &only = "")
    {
        {
            std::lock_guard<std::mutex> lock(mu_);
            held_ = held;
            only_ = held ? only : "";
        }
        cv_.notify_all();
    }
    bool WaitEntered(int n)
    {
        std::unique_lock<std::mutex> lock(mu_);
        return cv_.wait_for(lock, std::chrono::milliseconds(nuvtest::kBoundMs),
                            [&] { return entered_ >= n; });
    }
    int Entered()
    {
        std::lock_guard<std::mutex> lock(mu_);
        return entered_;
    }
    // Holds the next file's work at its entry and lets it go once it is there (but not before),
    // from a thread of its own that the caller joins.
    std::thread HoldTheNextOnce()
    {
        Hold(true);
        const int before = Entered();
        return std::thread([this, before] {
            EXPECT_TRUE(WaitEntered(before + 1));
            Hold(false);
        });
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool held_ = false;
    std::string only_;
    int entered_ = 0;
};

class HostFileSeamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nuvtest::WriteFile(dir_ / "pic", "picture");
        osak_SetHostFileGate(&Gate::Pass);
    }
    void TearDown() override
    {
        Gate::Get().Hold(false);
        // The left threads end once released, and are counted no more. Every one of them must
        // have ended before the next test holds the gate again, or it would be held there anew
        // and count against that test's bound.
        EXPECT_TRUE(nuvtest::Eventually([] { return osak_HostFileThreadsLeft() == 0; }));
        EXPECT_EQ(Read(nuvtest::kBoundMs), OSAK_HOST_FILE_OK);
        osak_SetHostFileGate(nullptr);
    }
    int Read(uint32_t waitMs)
    {
        OSAK_S_HostFile file;
        const int r = OSAK_HostFileRead((dir_ / "pic").c_str(), 64, 0, waitMs, &file);
        EXPECT_EQ(r == OSAK_HOST_FILE_OK, file.pucData != nullptr);
        OSAK_HostFileFree(&file);
        return r;
    }

    nuvtest::ScratchDir dir_;
};

TEST_F(HostFileSeamTest, AFileThatDoesNotAnswerIsLeftAtTheBound)
{
    Gate &gate = Gate::Get();
    gate.Hold(true);
    const int before = gate.Entered();
    for (uint32_t i = 0; i < OSAK_HOST_FILE_MAX_LEFT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Read(20), OSAK_HOST_FILE_TIMEOUT);
    }
    ASSERT_TRUE(gate.WaitEntered(before + static_cast<int>(OSAK_HOST_FILE_MAX_LEFT)));
    // As many files hang as may: refused at once, no thread started.
    EXPECT_EQ(Read(OSAK_HOST_FILE_WAIT_MS), OSAK_HOST_FILE_BUSY);
    EXPECT_EQ(gate.Entered(), before + static_cast<int>(OSAK_HOST_FILE_MAX_LEFT));
}

TEST_F(HostFileSeamTest, AFileThatAnswersWithinTheWaitIsRead)
{
    std::thread release = Gate::Get().HoldTheNextOnce();
    OSAK_S_HostFile file;
    EXPECT_EQ(OSAK_HostFileRead((dir_ / "pic").c_str(), 64, 0, nuvtest::kBoundMs, &file),
              OSAK_HOST_FILE_OK);
    release.join();
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(file.pucData), file.uiLength), "picture");
    OSAK_HostFileFree(&file);
}

// Writes held as reads are: each ends at its bound, they count toward the same bound on
// threads left (a read is refused while four writes hang), and once their files answer they
// make and cut nothing.
TEST_F(HostFileSeamTest, AWriteThatDoesNotAnswerLeavesTheFileAsItWas)
{
    Gate &gate = Gate::Get();
    gate.Hold(true);
    const int before = gate.Entered();
    for (uint32_t i = 0; i < OSAK_HOST_FILE_MAX_LEFT; ++i) {
        SCOPED_TRACE(i);
        const std::string path = i % 2 == 0 ? dir_ / "pic" : dir_ / ("new" + std::to_string(i));
        EXPECT_EQ(OSAK_HostFileWrite(path.c_str(), "snapshot", 8, 20), OSAK_HOST_FILE_TIMEOUT);
    }
    ASSERT_TRUE(gate.WaitEntered(before + static_cast<int>(OSAK_HOST_FILE_MAX_LEFT)));
    EXPECT_EQ(Read(OSAK_HOST_FILE_WAIT_MS), OSAK_HOST_FILE_BUSY);
    EXPECT_EQ(OSAK_HostFileWrite((dir_ / "pic").c_str(), "x", 1, OSAK_HOST_FILE_WAIT_MS),
              OSAK_HOST_FILE_BUSY);
    gate.Hold(false);
    ASSERT_TRUE(nuvtest::Eventually([] { return osak_HostFileThreadsLeft() == 0; }));
    EXPECT_EQ(nuvtest::ReadFile(dir_ / "pic"), "picture");
    EXPECT_NE(access((dir_ / "new1").c_str(), F_OK), 0);
    EXPECT_NE(access((dir_ / "new3").c_str(), F_OK), 0);
}

// A save given up once its bytes are written, as its new file is about to take the target's
// place (the gate sees the new file's path there): the target keeps its bytes and the new file
// is removed once the storage answers. A save whose thread had not got that far when its caller
// gave up is tried again with a longer wait.
TEST_F(HostFileSeamTest, ASaveGivenUpBeforeItTakesThePlaceLeavesTheOldFile)
{
    Gate &gate = Gate::Get();
    bool heldThere = false;
    for (uint32_t waitMs = 20; !heldThere && waitMs <= 2560; waitMs *= 4) {
        gate.Hold(true, ".save-");
        const int before = gate.Entered();
        EXPECT_EQ(OSAK_HostFileWrite((dir_ / "pic").c_str(), "snapshot", 8, waitMs),
                  OSAK_HOST_FILE_TIMEOUT);
        ASSERT_TRUE(nuvtest::Eventually(
            [&] { return gate.Entered() > before || osak_HostFileThreadsLeft() == 0; }));
        heldThere = gate.Entered() > before;
        gate.Hold(false);
        ASSERT_TRUE(nuvtest::Eventually([] { return osak_HostFileThreadsLeft() == 0; }));
        EXPECT_EQ(nuvtest::ReadFile(dir_ / "pic"), "picture");
    }
    EXPECT_TRUE(heldThere);
    size_t files = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir_.Path())) {
        EXPECT_EQ(e.path().filename(), "pic");
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(HostFileSeamTest, AWriteThatAnswersWithinTheWaitIsDone)
{
    std::thread release = Gate::Get().HoldTheNextOnce();
    EXPECT_EQ(OSAK_HostFileWrite((dir_ / "pic").c_str(), "snap", 4, nuvtest::kBoundMs),
              OSAK_HOST_FILE_OK);
    release.join();
    EXPECT_EQ(nuvtest::ReadFile(dir_ / "pic"), "snap");
}

}  // namespace
