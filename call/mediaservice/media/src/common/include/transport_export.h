#ifndef TRANSPORT_EXPORT_H_
#define TRANSPORT_EXPORT_H_

/* Marks a function of the shared transport code that each media library carrying it exports;
 * every other transport function stays hidden inside that library. */
#define NUV_TRANSPORT_API __attribute__((visibility("default")))

#endif
