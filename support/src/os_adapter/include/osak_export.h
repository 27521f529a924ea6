#ifndef OSAK_EXPORT_
#define OSAK_EXPORT_

/* Marks a function or variable that libnuv_os_adapter.so exports; everything else stays hidden. */
#define NUV_OSAK_API __attribute__((visibility("default")))

#endif
