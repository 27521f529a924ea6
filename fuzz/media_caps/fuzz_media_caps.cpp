// Capability negotiation on host-supplied sets. Input: the mode (4 bytes), the local-first flag
// (4 bytes), the remote set and the local set, each zero-padded when the input is short.
// The seeds in corpus/ are the full sets of tests/media/cap_full_set.h, cut after their last
// non-zero byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "cap_reserved.h"
#include "media_cap.h"

namespace {

void Check(bool ok)
{
    if (!ok) {
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::unique_ptr<uint8_t[]> input(new uint8_t[8 + 2 * sizeof(tagMEDIA_CAP_SET)]);
    static std::unique_ptr<tagMEDIA_CAP_SET> remote(new tagMEDIA_CAP_SET);
    static std::unique_ptr<tagMEDIA_CAP_SET> local(new tagMEDIA_CAP_SET);
    static std::unique_ptr<tagMEDIA_CAP_SET> common(new tagMEDIA_CAP_SET);
    const size_t total = 8 + 2 * sizeof(tagMEDIA_CAP_SET);
    size_t used = size < total ? size : total;
    std::memset(input.get(), 0, total);
    std::memcpy(input.get(), data, used);

    uint32_t mode, localFirst;
    std::memcpy(&mode, input.get(), 4);
    std::memcpy(&localFirst, input.get() + 4, 4);
    std::memcpy(remote.get(), input.get() + 8, sizeof(tagMEDIA_CAP_SET));
    std::memcpy(local.get(), input.get() + 8 + sizeof(tagMEDIA_CAP_SET), sizeof(tagMEDIA_CAP_SET));
    // Small modes and flags are the interesting ones.
    mode %= 4;
    localFirst %= 3;

    uint32_t result = Media_CompCapSet(mode, localFirst, remote.get(), local.get(), common.get());
    Check(result == 0 || result == 1);
    Check(common->stAudio.nAAC <= MEDIA_AACLD_MAX);
    for (const tagMEDIA_VIDEO_CAP_SET *v : {&common->stVideo, &common->stSecondVideo}) {
        int pictures = 0;
        for (const tagMEDIA_H263_CUSTOM_PICTURE &p : v->astCustomPicture) {
            pictures += p.usWidth != 0 ? 1 : 0;
            Check(p.ucPixelAspectCodeNum <= MEDIA_CUSTOM_ASPECT_CODE_MAX);
            Check(p.usExtendedParNum <= MEDIA_CUSTOM_PAR_MAX);
        }
        Check(pictures <= MEDIA_CUSTOM_PICTURE_NUM);
        int details = 0;
        for (const tagMEDIA_H264_CAP_DETAIL &d : v->astH264) {
            details += d.bValid != 0 ? 1 : 0;
        }
        Check(details <= MEDIA_H264_DETAIL_NUM);
    }
    Check(captest::NonZeroReserved(*common) == nullptr);
    return 0;
}
