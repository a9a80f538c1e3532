// The library's error codes for CORBA exceptions, and the words that tell
// one system exception from another: one mapping for the library and the
// command-line tool.
#ifndef NSCLIENT_PLATFORM_CORBA_ERRORS_H
#define NSCLIENT_PLATFORM_CORBA_ERRORS_H

#include <omniORB4/CORBA.h>

#include <cstdint>
#include <string>

// The error code of `ex` (one of the NS_ERR_ codes of nsclient.h):
// COMM_FAILURE 7, OBJECT_NOT_EXIST 26, the SOCKS failures 47 and 48, any
// other system exception 31; the naming user exceptions 33 to 37, any other
// user exception 32; anything else 2.
uint32_t CorbaErrorCode(const CORBA::Exception& ex);

// True when `ex` says that a call ran past its timeout: omniORB raises
// TIMEOUT for it, or TRANSIENT with minor TRANSIENT_CallTimedout when
// throwTransientOnTimeOut is set.
bool IsCallTimeout(const CORBA::SystemException& ex);

// The system exception's name and omniORB's name of its minor code, e.g.
// "TRANSIENT (TRANSIENT_ConnectFailed)"; a minor code omniORB has no name
// for is shown in hexadecimal ("COMM_FAILURE (minor 0x4f4d0001)"). A
// NO_PERMISSION adds that the server refused the operation for this
// identity.
std::string DescribeSystemException(const CORBA::SystemException& ex);

#endif
