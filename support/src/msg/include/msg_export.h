#ifndef MSG_EXPORT_
#define MSG_EXPORT_

/* Marks a function or variable that libnuv_msg.so exports; everything else stays hidden. */
#define NUV_MSG_API __attribute__((visibility("default")))

#endif
