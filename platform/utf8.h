// The one UTF-8 codec of the library and its tools: conversion between
// UTF-8 and UTF-16, strict (fails on malformed input) or lenient (marks
// what cannot be converted with U+FFFD), and ISO-8859-1 decoding.
#ifndef NSCLIENT_PLATFORM_UTF8_H
#define NSCLIENT_PLATFORM_UTF8_H

#include <string>
#include <string_view>

// UTF-8 to UTF-16. False on malformed UTF-8 (a bad lead or continuation
// byte, a truncated or overlong sequence, an encoded surrogate, a code
// point above U+10FFFF); `out` is then left as it was.
bool DecodeUtf8(std::string_view utf8, std::u16string& out);

// UTF-8 to UTF-16 where each byte that does not start a well-formed
// sequence becomes U+FFFD; the bytes after it are read again.
std::u16string DecodeUtf8Lenient(std::string_view utf8);

// UTF-16 to UTF-8. False on an unpaired surrogate; `out` is then left as
// it was.
bool EncodeUtf8(std::u16string_view utf16, std::string& out);

// UTF-16 to UTF-8 where each unpaired surrogate becomes U+FFFD.
std::string EncodeUtf8Lenient(std::u16string_view utf16);

// ISO-8859-1 to UTF-16: every byte is the code point of the same value.
std::u16string DecodeLatin1(std::string_view latin1);

#endif
