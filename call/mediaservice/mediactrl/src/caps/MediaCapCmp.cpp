/* The capability comparison driver: clears and presets the common set, then compares audio,
 * main video, orientation, H.239 control, second video, data, user input and security. */
#include <string.h>

#include "MediaCapUtil.h"
#include "media_cap.h"

namespace {

/* Every entry number of a video set in the common set starts as "not common". */
void PresetVideoEntries(tagMEDIA_VIDEO_CAP_SET &v, bool bWithEC)
{
    v.stH261.usEntryA = MEDIA_CAP_ENTRY_NONE;
    v.stH261.usEntryB = MEDIA_CAP_ENTRY_NONE;
    for (tagMEDIA_H263_CAP &f : v.astH263) {
        f.usEntryNumber = MEDIA_CAP_ENTRY_NONE;
    }
    for (tagMEDIA_H264_CAP_DETAIL &d : v.astH264) {
        d.usEntryNumber = MEDIA_CAP_ENTRY_NONE;
    }
    v.stMpeg4.usEntryNumber = MEDIA_CAP_ENTRY_NONE;
    for (tagMEDIA_H263_CUSTOM_PICTURE &p : v.astCustomPicture) {
        p.usEntryNumber = MEDIA_CAP_ENTRY_NONE;
    }
    for (tagMEDIA_H265_CAP_DETAIL &d : v.astH265) {
        d.usEntryNumber = MEDIA_CAP_ENTRY_NONE;
    }
    if (bWithEC) {
        v.stH264EC.usEntryNumber = MEDIA_CAP_ENTRY_NONE;
    }
    v.stMpeg.usEntryNumber1 = MEDIA_CAP_ENTRY_NONE;
    v.stMpeg.usEntryNumber2 = MEDIA_CAP_ENTRY_NONE;
}

void PresetEntries(tagMEDIA_CAP_SET &c)
{
    for (int i = 0; i < MEDIA_AUDIO_ENTRY_NUM; ++i) {
        /* Extended audio capability 1 keeps 0. */
        if (i != MEDIA_AUDIO_ENTRY_EXT1) {
            c.stAudio.ausEntryNumber[i] = MEDIA_CAP_ENTRY_NONE;
        }
    }
    PresetVideoEntries(c.stVideo, true);
    PresetVideoEntries(c.stSecondVideo, false);
}

}  // namespace

uint32_t Media_CompCapSet(uint32_t uiMode, uint32_t bLocalFirst,
                          const tagMEDIA_CAP_SET *pRemoteCapSet,
                          const tagMEDIA_CAP_SET *pLocalCapSet,
                          tagMEDIA_CAP_SET *pstCurCommonCapSet)
{
    MEDIA_CAP_RETURN_IF_NULL(pRemoteCapSet, 1);
    MEDIA_CAP_RETURN_IF_NULL(pLocalCapSet, 1);
    MEDIA_CAP_RETURN_IF_NULL(pstCurCommonCapSet, 1);
    tagMEDIA_CAP_SET &c = *pstCurCommonCapSet;
    const tagMEDIA_CAP_SET &r = *pRemoteCapSet;
    const tagMEDIA_CAP_SET &l = *pLocalCapSet;

    memset(&c, 0, sizeof(c));
    PresetEntries(c);
    c.bExtFlag1 = MediaCapBoth(l.bExtFlag1, r.bExtFlag1);
    c.bExtFlag2 = MediaCapBoth(l.bExtFlag2, r.bExtFlag2);

    if (MEDIADoCompAudioCapSet(uiMode, bLocalFirst, &c.stAudio, &r.stAudio, &l.stAudio) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Comp audio cap err.");
        return 1;
    }
    if (MEDIADoCompVideoCapSet(bLocalFirst, &c.stVideo, &r.stVideo, &l.stVideo) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Comp video cap err.");
    }
    c.stVideo.uiLimit = MediaCapMin(l.stVideo.uiLimit, r.stVideo.uiLimit);
    MEDIASERVICE_LOG(E_LOG_INFO, "MEDIADoCompOrientLine, local:%d, remote:%d",
                     l.stVideo.uiOrientation, r.stVideo.uiOrientation);
    if (MEDIADoCompOrientLine(&c.stVideo.uiOrientation, r.stVideo.uiOrientation,
                              l.stVideo.uiOrientation) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Comp video orient err.");
    }
    if (MEDIADoCompH239ControlCapSet(&c.stH239Control, &l.stH239Control, &r.stH239Control) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Comp h239 control cap err.");
    }
    c.stSecondVideo.uiLimit = MediaCapMin(l.stSecondVideo.uiLimit, r.stSecondVideo.uiLimit);
    if (MEDIADoCompSecondVideoCapSet(bLocalFirst, &c.stSecondVideo, &r.stSecondVideo,
                                     &l.stSecondVideo) != 0) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "Comp second video cap err.");
    }
    if (uiMode == 1 || uiMode == 2) {
        if (MEDIADoCompDataCapSet(&c.stData, &r.stData, &l.stData) != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "Comp data cap err.");
        }
    }
    if (uiMode == 1) {
        if (MEDIADoCompUserInputCapSet(&c.stUserInput, &r.stUserInput, &l.stUserInput,
                                       &c.stVideo.stVideoOption) != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "Comp video user input cap err.");
        }
        if (MEDIADoCompSecurityCapSet(&c, &r, &l) != 0) {
            MEDIASERVICE_LOG(E_LOG_ERROR, "Comp h235 cap err.");
        }
    }
    return 0;
}
