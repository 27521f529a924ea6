// Reassembly of messages whose 32-bit length is 2 GiB or more.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <memory>

#include "msg_internal.h"
#include "osak_mem.h"

namespace {

// Each fragment leaves such a message waiting for the rest like any other. A new message of the
// same stream then replaces the room's buffer, of which only the fragments' pages were touched.
TEST(Reassembly, MessagesOf2GiBAndMoreWaitForEveryFragment)
{
    if (sizeof(void *) < 8) {
        GTEST_SKIP() << "no address room for a 2 GiB message";
    }
    auto p = std::make_unique<MSG_S_Packet>();
    snprintf(p->stBlock.acSrcApp, MSG_NAME_LEN, "huge-tx");
    snprintf(p->stBlock.acDstApp, MSG_NAME_LEN, "huge-rx");
    p->llType = 3;
    p->stBlock.ulSrcThread = 7;
    p->stBlock.ulMID = 5;
    auto place = [&p](uint32_t msgId, uint32_t length, uint32_t offset) {
        p->ulMsgID = msgId;
        p->stBlock.ulLength = length;
        p->ulFragOffset = offset;
        p->ulFragLeft = (length - offset) / MSG_FRAG_SIZE;
        MSG_S_Block *whole = &p->stBlock;
        EXPECT_EQ(msg_RebuildMsg(p.get(), &whole), 0u) << length << " at " << offset;
        return whole;
    };
    uint32_t msgId = 0;
    for (uint32_t length : {0x80000000u, 0x80000000u + 3 * MSG_FRAG_SIZE + 5, 0xFFFFF000u}) {
        ++msgId;
        EXPECT_EQ(place(msgId, length, 0), nullptr) << length;
        EXPECT_EQ(place(msgId, length, MSG_FRAG_SIZE), nullptr) << length;
    }
    const uint32_t small = MSG_FRAG_SIZE + 5;
    EXPECT_EQ(place(++msgId, small, 0), nullptr);
    MSG_S_Block *whole = place(msgId, small, MSG_FRAG_SIZE);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->ulLength, small);
    OSAK_MemFreeD(reinterpret_cast<uint8_t *>(whole) - offsetof(MSG_S_Packet, stBlock), __LINE__,
                  __FILE__);
}

}  // namespace
