// The version record of the codec library.
#include "zev_amrnb.h"

namespace {

constexpr char kVersion[] = "2.5.6";
constexpr char kName[] = "MEDIA AMR-NB and GSM-EFR codec 2.5";  // 34 characters
constexpr char kDate[] = "10:25:36  Nov 15 2018";
static_assert(sizeof(kName) == 35, "the identification text has 34 characters");

}  // namespace

extern "C" void QZ_BRV_AMREFR_GetVersion(QZ_BRV_AMREFR_Version* version) {
  if (version == nullptr) return;
  QZ_BRV_AMREFR_strcpy(version->version, kVersion);
  QZ_BRV_AMREFR_strcpy(version->name, kName);
  QZ_BRV_AMREFR_strcpy(version->date, kDate);
}
