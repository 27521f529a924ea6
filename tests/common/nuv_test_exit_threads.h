#ifndef NUV_TEST_EXIT_THREADS_H_
#define NUV_TEST_EXIT_THREADS_H_

// The check every test program makes at its end (nuv_test_exit_threads.cpp): after the last
// test's teardown, no thread but the main one is left. A program that runs threads which are
// not the layer's and cannot be ended (a Java VM's own) names them here.

#include <string>

namespace nuvtest {

// The check leaves out the threads whose names `foreign` accepts.
void LeaveOutThreadsAtExit(bool (*foreign)(const std::string &name));

}  // namespace nuvtest

#endif
