// The iLBC plug-in as built here: without libilbc there is no codec, so both create slots fail
// with 202 and store null, while the description, reserved and version slots still answer.
#include <gtest/gtest.h>

#include <cstring>

#include "zev_ilbc.h"

namespace {

TEST(IlbcPluginBuild, WithoutTheLibraryCreationFails) {
#ifdef ZEV_ILBC_HAS_CODEC
  GTEST_SKIP() << "built with libilbc";
#endif
  const _ZEV_CODEC_FUNCS_STRU* t = nullptr;
  ZEV_iLBC_GetAddr(&t);
  ASSERT_NE(t, nullptr);
  void* h = &h;
  EXPECT_EQ(t->pfnCreateEncoder(&h), ZEV_CODEC_ERR_NO_MEMORY);
  EXPECT_EQ(h, nullptr);
  h = &h;
  EXPECT_EQ(t->pfnCreateDecoder(&h), ZEV_CODEC_ERR_NO_MEMORY);
  EXPECT_EQ(h, nullptr);
  _ZEV_CODEC_INFO_STRU info;
  std::memset(&info, 0, sizeof(info));
  t->pfnGetCodecInfo(&info);
  EXPECT_STREQ(info.szCodecName, "iLBC");
  EXPECT_EQ(t->pfnReserved(), ZEV_CODEC_ERR_RESERVED);
  char version[80];
  EXPECT_EQ(t->pfnGetVersion(version, sizeof(version)), ZEV_CODEC_OK);
}

}  // namespace
