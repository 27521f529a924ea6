#ifndef COMMLIB_EXPORT_
#define COMMLIB_EXPORT_

/* Marks a function or variable that libnuv_commlib.so exports; everything else stays hidden. */
#define NUV_COMMLIB_API __attribute__((visibility("default")))

#endif
