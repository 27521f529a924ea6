#ifndef ZEV_MEDIA_EXPORT_H_
#define ZEV_MEDIA_EXPORT_H_

/* Marks a function, class or variable that libZEV_Media.so exports; everything else stays
 * hidden. */
#define ZEV_MEDIA_API __attribute__((visibility("default")))

#endif
