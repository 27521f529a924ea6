#ifndef ZEV_SVC_VIDEO_EXPORT_H_
#define ZEV_SVC_VIDEO_EXPORT_H_

/* Marks a function or variable that libZEV_SVC_Video.so exports; everything else stays
 * hidden. */
#define ZEV_SVC_VIDEO_API __attribute__((visibility("default")))

#endif
