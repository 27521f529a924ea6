#ifndef SV_PEER_H_
#define SV_PEER_H_
// The peer program of the two-process tests (peer/svc_video_peer.cpp), driven over its standard
// input and read from its standard output. The including program defines SVC_VIDEO_PEER, the
// peer's path.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "nuv_test_files.h"
#include "zev_video.h"

namespace svtest {

// The peer program on two pipes: its standard input and output. Killed and reaped at the end
// when it has not exited by then.
class Peer {
public:
    // The peer at 127.0.0.2, or at addr.
    explicit Peer(uint16_t testPort, const char *addr = nullptr)
    {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        // Under a cross build the peer runs through the emulator too.
        std::vector<std::string> args = {SVC_VIDEO_PEER, std::to_string(testPort)};
        if (addr != nullptr) {
            args.emplace_back(addr);
        }
        std::vector<char *> argv = nuvtest::OwnProgramArgv(args);
        signal(SIGPIPE, SIG_IGN);  // a peer that died fails the test, not the program
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
        EXPECT_GT(pid_, 0);
    }
    ~Peer()
    {
        if (to_ >= 0) {
            close(to_);
        }
        if (from_ >= 0) {
            close(from_);
        }
        if (pid_ > 0 && !Exited(0)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    void Send(const std::string &line)
    {
        const std::string all = line + "\n";
        EXPECT_EQ(write(to_, all.data(), all.size()), static_cast<ssize_t>(all.size()));
    }
    // The next line the peer prints within `ms`, or "" when none comes.
    std::string Line(int ms = 15000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const size_t nl = buf_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd p = {from_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) {
                return "";
            }
            char chunk[256];
            const ssize_t n = read(from_, chunk, sizeof(chunk));
            if (n <= 0) {
                return "";
            }
            buf_.append(chunk, static_cast<size_t>(n));
        }
    }
    // Numbers of the next line, which must start with `word`.
    std::vector<long> Answer(const std::string &word, int ms = 15000)
    {
        const std::string line = Line(ms);
        std::istringstream in(line);
        std::string first;
        in >> first;
        EXPECT_EQ(first, word) << "peer said \"" << line << "\"";
        std::vector<long> v;
        long x = 0;
        while (in >> x) {
            v.push_back(x);
        }
        return v;
    }
    // "WINDOW n": the peer's window has shown n pictures in time, each whole, the last from its
    // decoder of the test's up stream. Its pictures shown and last frame number; empty when the
    // answer is not one.
    std::vector<long> WindowFilled(unsigned n)
    {
        Send("WINDOW " + std::to_string(n));
        const std::vector<long> w = Answer("WINDOW");
        EXPECT_EQ(w.size(), 5u);
        if (w.size() != 5) {
            return {};
        }
        EXPECT_EQ(w[0], ZEV_V_OK) << "too few pictures";
        EXPECT_EQ(w[3], 0) << "CRC failures";
        EXPECT_EQ(w[4], 1) << "shown by another source";
        return {w[1], w[2]};
    }
    // "QUIT": the peer closes its side and exits with status 0, leaving no engine object.
    void Quit()
    {
        Send("QUIT");
        const std::vector<long> bye = Answer("BYE");
        ASSERT_EQ(bye.size(), 1u);
        EXPECT_EQ(bye[0], 0) << "engine objects left in the peer";
        int status = -1;
        EXPECT_TRUE(Exited(10000, &status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Whether the peer has exited within `ms`, with status 0.
    bool Exited(int ms, int *status = nullptr)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        int st = 0;
        do {
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                pid_ = -1;
                if (status != nullptr) {
                    *status = st;
                }
                return true;
            }
            // Bounded poll on nothing: the child's exit gives no descriptor to wait on.
            poll(nullptr, 0, 10);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

private:
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    std::string buf_;
};

}  // namespace svtest

#endif
