/* The built-in resolution tables. Each row: class, smallest channel bandwidth at which it may
 * be the largest layer, height, width, frame rates min and max, then kbit/s min and max for
 * single P, big-little P and reference P frames. Rows run from the largest resolution down;
 * the layer choice relies on that order. */

#include "SvcStrategyInternal.h"

/* PC. */
tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL g_stSvcPCVideoResolutionTable[8] = {
    {3, 1856, 720, 1280, 15, 30, 1080, 2150, 1400, 2795, 1510, 3010, 0},
    {3, 1472, 630, 1120, 10, 20, 635, 1300, 825, 1690, 890, 1820, 0},
    {3, 1216, 540, 960, 10, 20, 500, 1100, 650, 1430, 700, 1540, 0},
    {3, 1088, 450, 800, 10, 20, 360, 720, 470, 935, 500, 1010, 0},
    {2, 960, 360, 640, 10, 30, 220, 660, 285, 855, 310, 930, 0},
    {2, 704, 270, 480, 10, 20, 150, 330, 195, 390, 210, 460, 0},
    {1, 448, 180, 320, 10, 15, 100, 150, 130, 195, 140, 210, 0},
    {0, 64, 90, 160, 10, 15, 64, 70, 64, 90, 64, 97, 0},
};

/* PC middle; the mobile table with hardware encoders starts with the same rows. Both are
 * replaceable apart, so each has its own storage. */
// clang-format off
#define SVC_MIDDLE_RESOLUTION_ROWS                                      \
    {3, 1856, 720, 1280, 10, 15, 720, 1080, 940, 1400, 1005, 1510, 0},  \
    {3, 1472, 630, 1120, 10, 15, 635, 975, 825, 1268, 890, 1365, 0},    \
    {3, 1216, 540, 960, 10, 15, 500, 825, 650, 1073, 700, 1155, 0},     \
    {3, 1088, 450, 800, 10, 15, 360, 540, 470, 702, 500, 758, 0},       \
    {2, 960, 360, 640, 10, 15, 220, 370, 285, 490, 310, 501, 0},        \
    {2, 704, 270, 480, 10, 15, 150, 248, 195, 293, 210, 345, 0},        \
    {1, 448, 180, 320, 10, 15, 100, 150, 130, 195, 140, 210, 0},        \
    {0, 64, 90, 160, 10, 15, 64, 70, 64, 90, 64, 97, 0}
// clang-format on

tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL g_stSvcPCMiddleVideoResolutionTable[8] = {
    SVC_MIDDLE_RESOLUTION_ROWS};

/* PC with a weak processor. */
tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL g_stSvcCPULowPCVideoResolutionTable[4] = {
    {2, 960, 360, 640, 9, 10, 220, 660, 285, 570, 310, 930, 0},
    {2, 704, 270, 480, 9, 10, 150, 330, 195, 390, 210, 460, 0},
    {1, 448, 180, 320, 9, 10, 100, 150, 130, 195, 140, 210, 0},
    {0, 64, 90, 160, 9, 10, 64, 70, 64, 90, 64, 97, 0},
};

/* Mobile with hardware encoders. */
tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL g_stSvcMobileHDVideoResolutionTable[8] = {
    SVC_MIDDLE_RESOLUTION_ROWS};

/* Mobile with a software encoder: 640x360 counts as class 3 and 320x180 as class 2 here, and
 * 480x270 allows 295 kbit/s with big-little P frames. */
tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL g_stSvcMobileSWVideoResolutionTable[6] = {
    {3, 1216, 540, 960, 10, 15, 500, 825, 650, 1073, 700, 1155, 0},
    {3, 1088, 450, 800, 10, 15, 360, 540, 470, 702, 500, 758, 0},
    {3, 960, 360, 640, 10, 15, 220, 370, 285, 490, 310, 501, 0},
    {2, 704, 270, 480, 10, 15, 150, 248, 195, 295, 210, 345, 0},
    {2, 448, 180, 320, 10, 15, 100, 150, 130, 195, 140, 210, 0},
    {0, 64, 90, 160, 10, 15, 64, 70, 64, 90, 64, 97, 0},
};

namespace {

template <size_t N>
constexpr uint32_t RowsOf(const tagSTRATEGY_CONFIGED_RESOLUTION_DATARATE_TBL (&)[N])
{
    return static_cast<uint32_t>(N);
}

/* Each table's storage holds exactly its built-in rows; that is its capacity. */
const uint32_t kTableCapacity[STRATEGY_TABLE_NUM] = {
    RowsOf(g_stSvcPCVideoResolutionTable), RowsOf(g_stSvcPCMiddleVideoResolutionTable),
    RowsOf(g_stSvcCPULowPCVideoResolutionTable), RowsOf(g_stSvcMobileHDVideoResolutionTable),
    RowsOf(g_stSvcMobileSWVideoResolutionTable)};

}  // namespace

tagSTRATEGY_RESOLUTION_TABLE_CFG g_stSvcResolutionTableCfg[STRATEGY_TABLE_NUM] = {
    {STRATEGY_TABLE_PC, RowsOf(g_stSvcPCVideoResolutionTable), g_stSvcPCVideoResolutionTable},
    {STRATEGY_TABLE_PC_MIDDLE, RowsOf(g_stSvcPCMiddleVideoResolutionTable),
     g_stSvcPCMiddleVideoResolutionTable},
    {STRATEGY_TABLE_PC_CPU_LOW, RowsOf(g_stSvcCPULowPCVideoResolutionTable),
     g_stSvcCPULowPCVideoResolutionTable},
    {STRATEGY_TABLE_MOBILE_HD, RowsOf(g_stSvcMobileHDVideoResolutionTable),
     g_stSvcMobileHDVideoResolutionTable},
    {STRATEGY_TABLE_MOBILE_SW, RowsOf(g_stSvcMobileSWVideoResolutionTable),
     g_stSvcMobileSWVideoResolutionTable},
};

uint32_t SvcStrategyTableCapacity(uint32_t ulTableType)
{
    return ulTableType < STRATEGY_TABLE_NUM ? kTableCapacity[ulTableType] : 0;
}
