#ifndef RECORD_PREFIX_H_
#define RECORD_PREFIX_H_

namespace logrid {

// "[time][P:pid/T:tid][level][module][base:line function]" into out (terminated), without the
// module block when the module text is empty; its length, or 0 when the base name of `file` is
// empty, local time is unavailable or the prefix does not fit (logrid_record.cpp).
int BuildRecordPrefix(const char *module, const char *levelWord, const char *function,
                      const char *file, int line, char *out, int outSize);

}  // namespace logrid

#endif
