// nsclient.h: the exported functions of the nsclient library.
//
// A caller initialises a service handle over its own ORB and a server key,
// registers, searches, renames and unregisters names through it, reads the
// last error after a failed call, and terminates and releases the handle.
// Text is UTF-16 (char16_t) and buffer sizes count UTF-16 units including
// the terminator. int results are 1 for success and 0 for failure.
// Object references passed in are consumed (released) by the function.
#ifndef NSCLIENT_NSCLIENT_H
#define NSCLIENT_NSCLIENT_H

#include <omniORB4/CORBA.h>

#include <cstdint>

#include "nskey.h"

#if defined(NSCLIENT_BUILDING_LIBRARY)
#define NS_EXPORT __attribute__((visibility("default")))
#else
#define NS_EXPORT
#endif

class CNSClientManager;
// Opaque, reference-counted service handle.
typedef CNSClientManager* NSHandle;

extern "C" {

// Handle lifecycle and status.
NS_EXPORT int NS_InitNameService(CORBA::ORB_ptr orb, NSHandle* handle, const char16_t* serverKey,
                                 bool startThread);
NS_EXPORT NSHandle NS_DuplicateNameService(NSHandle handle);
NS_EXPORT void NS_ReleaseNameService(NSHandle* handle);
NS_EXPORT int NS_TermNameService(NSHandle* handle);
NS_EXPORT bool NS_CheckValidity(NSHandle handle, CORBA::Object_ptr object);
NS_EXPORT int NS_Reconnect(NSHandle handle, const char16_t* serverKey);
// The last error's code and text, the text cut to `size` units (nothing is
// written for a size below 1).
NS_EXPORT int NS_GetLastError(NSHandle handle, uint32_t* code, char16_t* buffer, int size);
// The server / cluster name of the connection. False with code 21, the
// buffer untouched, when the name and its terminator do not fit (always
// for size 0); false without a code for a null buffer or a negative size.
NS_EXPORT bool NS_GetCMSName(NSHandle handle, char16_t* buffer, int size);
NS_EXPORT bool NS_GetClusterName(NSHandle handle, char16_t* buffer, int size);
NS_EXPORT void NS_PrintNameServerContent(void);

// Registration.
NS_EXPORT int NS_Register(NSHandle handle, const NCKey* context, const NCKey* name,
                          CORBA::Object_ptr object);
NS_EXPORT int NS_Reregister(NSHandle handle, const NCKey* context, const NCKey* name,
                            CORBA::Object_ptr object);
NS_EXPORT int NS_Unregister(NSHandle handle, const NCKey* context, const NCKey* name);
NS_EXPORT int NS_Rename(NSHandle handle, const NCKey* context, const NCKey* oldName,
                        const NCKey* newName);
NS_EXPORT int NS_AddNextContext(void);

// Search and bulk operations.
NS_EXPORT int NS_FindNSItems(NSHandle handle, const NCKey* context, const NCKey* pattern,
                             Naming_Context_Info** items, uint32_t* count);
NS_EXPORT int NS_Release(Naming_Context_Info** items);
NS_EXPORT bool NS_ReregisterAll(NSHandle handle);
NS_EXPORT bool NS_UnregisterAll(NSHandle handle);

}  // extern "C"

#endif
