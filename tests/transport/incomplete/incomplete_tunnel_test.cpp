// A tunnel library that lacks one of its 22 names is refused as a whole and closed again.
// LD_LIBRARY_PATH of this program finds such a library (without nsocket_fd_clr) first.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "media_sock.h"

namespace {

TEST(IncompleteTunnelTest, LibraryLackingANameIsRefusedAndClosed)
{
    EXPECT_EQ(MediaSockInit(1, MEDIA_SOCK_PXT, nullptr), -1);
    EXPECT_EQ(MediaIsInited(1), 0);
    EXPECT_EQ(MediaGetType(1), 0u);
    EXPECT_EQ(g_stMediaSockTable[1].pLibHandle, nullptr);
    EXPECT_EQ(g_stMediaSockTable[1].pfnSelect, nullptr);
    EXPECT_EQ(dlopen("libnuv_socket.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_EQ(MediaSockSetType(0, MEDIA_SOCK_KWT), -1);
    EXPECT_EQ(MediaIsInited(0), 0);
    EXPECT_EQ(MediaSocket(1, AF_INET, SOCK_DGRAM, 0), -1);

    // The library that was refused is the one without the name.
    void *lib = dlopen("libnuv_socket.so", RTLD_NOW);
    ASSERT_NE(lib, nullptr);
    EXPECT_NE(dlsym(lib, "nsocket_fd_isset"), nullptr);
    EXPECT_EQ(dlsym(lib, "nsocket_fd_clr"), nullptr);
    dlclose(lib);
}

}  // namespace
