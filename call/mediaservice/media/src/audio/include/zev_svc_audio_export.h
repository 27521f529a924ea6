#ifndef ZEV_SVC_AUDIO_EXPORT_H_
#define ZEV_SVC_AUDIO_EXPORT_H_

/* Marks a function or variable that libZEV_SVC_Audio.so exports; everything else stays
 * hidden. */
#define ZEV_SVC_AUDIO_API __attribute__((visibility("default")))

#endif
