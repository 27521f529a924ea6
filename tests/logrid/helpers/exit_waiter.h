#ifndef LOGRID_EXIT_WAITER_H_
#define LOGRID_EXIT_WAITER_H_

#include <atomic>

// A library that the exit helper links after libnuv_logrid and that does not depend on it:
// it is finalised after libnuv_logrid has been torn down. Its finaliser lets the writer
// threads go round many more times against the torn-down library and checks that their
// writes no longer reach the file.
__attribute__((visibility("default"))) void ExitWaiterArm(std::atomic<unsigned> *rounds,
                                                          int threads, const char *path);

#endif
