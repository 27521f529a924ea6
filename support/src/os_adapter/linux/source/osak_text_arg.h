#ifndef OSAK_TEXT_ARG_H_
#define OSAK_TEXT_ARG_H_

namespace osak {

// A path, name or mode text that the wrappers refuse before calling the system.
inline bool IsNullOrEmpty(const char *pcText)
{
    return pcText == nullptr || pcText[0] == '\0';
}

}  // namespace osak

#endif
