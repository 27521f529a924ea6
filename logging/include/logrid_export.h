#ifndef LOGRID_EXPORT_
#define LOGRID_EXPORT_

/* Marks a function or variable that libnuv_logrid.so exports; everything else stays hidden. */
#define NUV_LOGRID_API __attribute__((visibility("default")))

#endif
