// Reading the path arguments of the exported functions.
#ifndef NSCLIENT_API_READ_PATH_H
#define NSCLIENT_API_READ_PATH_H

#include "namepath.h"
#include "nskey.h"
#include "status.h"

// Reads a path argument into `path`. A null record, or a path with an
// empty name, is code 35: the call fails before anything is recorded or
// sent.
Status ReadPath(const NCKey* key, NamePath& path);

// The full path of an operation must name something: an empty context
// with an empty name is code 35.
Status CheckFullPath(const NamePath& context, const NamePath& name);

#endif
