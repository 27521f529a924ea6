#ifndef WQX_XML_EXPORT_
#define WQX_XML_EXPORT_

/* Marks a function or variable that libnuv_xml.so exports; everything else stays hidden. */
#define NUV_XML_API __attribute__((visibility("default")))

#endif
