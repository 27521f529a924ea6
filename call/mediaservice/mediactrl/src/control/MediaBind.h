#ifndef MEDIA_BIND_H_
#define MEDIA_BIND_H_

/* Binding a service library by file name: all names of its binding order or none.
 *
 * A medium describes its library with a traits class:
 *     static constexpr char kFile[], kAlready[], kOpenFail[], kOpened[], kBound[];  texts
 *     static void *&Handle();               the library handle, null while not bound
 *     static const char *Bind(void *hLib);  looks every name up in order (MEDIA_BIND_PFN);
 *                                           the first missing name, or null
 *     static void Clear();                  nulls every pointer (MEDIA_CLEAR_PFN)
 * The load and the unload take no lock: the start and the stop run them one at a time. */

#include <dlfcn.h>

#include "MediaServiceLog.h"
#include "nuv_os_adapter.h"

/* Stores the address of `name` in `slot`; false when the library lacks it. */
template <class Fn>
bool MediaBindSymbol(void *hLib, const char *pszName, Fn &slot)
{
    void *pvAddress = dlsym(hLib, pszName);
    if (pvAddress == nullptr) {
        return false;
    }
    slot = reinterpret_cast<Fn>(pvAddress);
    return true;
}

/* For a binding list: one lookup each, stopping at the first missing name. */
#define MEDIA_BIND_PFN(name)                        \
    if (!MediaBindSymbol(hLib, #name, pfn##name)) { \
        return #name;                               \
    }
#define MEDIA_CLEAR_PFN(name) pfn##name = nullptr;

/* 0 when the library is bound (or already was); 1 when it cannot be opened or lacks a name,
 * and then it is closed again with every pointer null. */
template <class Medium>
int MediaLoadServiceLibrary()
{
    void *&hBound = Medium::Handle();
    if (hBound != nullptr) {
        MEDIASERVICE_LOG(E_LOG_DEBUG, "%s", Medium::kAlready);
        return 0;
    }
    void *hLib = dlopen(Medium::kFile, RTLD_LAZY);
    if (hLib == nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, Medium::kOpenFail, Medium::kFile, OSAK_GetLastErr());
        return 1;
    }
    MEDIASERVICE_LOG(E_LOG_INFO, Medium::kOpened, hLib);
    hBound = hLib;
    const char *pszMissing = Medium::Bind(hLib);
    if (pszMissing != nullptr) {
        MEDIASERVICE_LOG(E_LOG_ERROR, "can not get address of function %s", pszMissing);
        Medium::Clear();
        hBound = nullptr;
        dlclose(hLib);
        return 1;
    }
    MEDIASERVICE_LOG(E_LOG_DEBUG, Medium::kBound, Medium::kFile);
    return 0;
}

/* Clears the table and closes the library; always 0. */
template <class Medium>
int MediaUnloadServiceLibrary()
{
    void *&hBound = Medium::Handle();
    if (hBound == nullptr) {
        return 0;
    }
    Medium::Clear();
    dlclose(hBound);
    hBound = nullptr;
    return 0;
}

#endif
