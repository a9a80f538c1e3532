// Host and port splitting, proxy parts, services database, host matching
// and the cache-entry quoting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "socket.h"

namespace {

// Converts to UTF-8 only so failure messages can print the input.
std::string U8(const SWCharString& s) { return s.toUtf8(); }

TEST(CSISocket, SplitNamePort) {
  struct Case {
    std::u16string text;
    bool ok;
    std::u16string host;
    int port;  // preset is -1
  };
  // A port must be decimal digits in the range 1 to 65535. On failure the host is still set to the
  // text before the colon and the port stays -1. An unclosed bracket fails and leaves the whole
  // text as host. An unbracketed "::1" is taken whole as the host. Anything before a "|" is a
  // proxy part and is dropped.
  const Case cases[] = {
      {u"host:2809", true, u"host", 2809},
      {u"host", true, u"host", -1},
      {u"10.1.2.3:1", true, u"10.1.2.3", 1},
      {u"host:65535", true, u"host", 65535},
      {u"host:0", false, u"host", -1},
      {u"host:65536", false, u"host", -1},
      {u"host:", false, u"host", -1},
      {u"host:12a", false, u"host", -1},
      {u"host:-1", false, u"host", -1},
      {u"[::1]:2809", true, u"::1", 2809},
      {u"[fe80::1]", true, u"fe80::1", -1},
      {u"[::1]x", false, u"::1", -1},
      {u"[::1", false, u"[::1", -1},
      {u"::1", true, u"::1", -1},
      {u"aps:1234", true, u"aps", 1234},
      {u"socks5://proxy:1080|host:2809", true, u"host", 2809},
      {u"socks5://proxy:1080|host", true, u"host", -1},
      {u"", true, u"", -1},
  };
  for (const auto& c : cases) {
    // The preset "unset" shows that the host is always overwritten, even when parsing fails.
    SWCharString host = u"unset";
    int port = -1;
    EXPECT_EQ(CSISocket::splitNamePort(c.text, host, port), c.ok) << U8(c.text);
    EXPECT_EQ(host.str(), c.host) << U8(c.text);
    EXPECT_EQ(port, c.port) << U8(c.text);
  }
}

TEST(CSISocket, AppendPort) {
  // A host containing a colon is put in brackets unless it is already bracketed, so the port's
  // colon stays unambiguous.
  EXPECT_EQ(CSISocket::appendPort(u"host", 2809).str(), u"host:2809");
  EXPECT_EQ(CSISocket::appendPort(u"::1", 1).str(), u"[::1]:1");
  EXPECT_EQ(CSISocket::appendPort(u"[::1]", 1).str(), u"[::1]:1");
  // splitNamePort and appendPort are inverse.
  for (const char16_t* h : {u"a.example", u"10.0.0.1", u"::1", u"fe80::2"}) {
    // Each host, IPv6 ones included, must come back unchanged with port 42 after appendPort then
    // splitNamePort.
    SWCharString host;
    int port = -1;
    ASSERT_TRUE(CSISocket::splitNamePort(CSISocket::appendPort(h, 42), host, port));
    EXPECT_EQ(host.str(), std::u16string(h));
    EXPECT_EQ(port, 42);
  }
}

TEST(CSISocket, GetCanonicalName) {
  SWCharString out;
  // Resolving "localhost" must yield some name. The exact text depends on the machine's resolver,
  // so only non-emptiness is checked.
  EXPECT_TRUE(CSISocket::getcanonicalname(u"localhost", out));
  EXPECT_FALSE(out.isEmpty());
  EXPECT_TRUE(CSISocket::getcanonicalname(u"127.0.0.1", out));
  EXPECT_EQ(out.str(), u"127.0.0.1");
  SWCharString same = u"127.0.0.1";
  // Input and output may be the same object, and a literal IPv4 address comes back unchanged.
  EXPECT_TRUE(CSISocket::getcanonicalname(same, same));  // in place
  EXPECT_EQ(same.str(), u"127.0.0.1");
  // ".invalid" is a reserved top-level domain that never resolves. On failure the input is copied
  // to out, and false is returned.
  EXPECT_FALSE(CSISocket::getcanonicalname(u"no-such-host.invalid", out));
  EXPECT_EQ(out.str(), u"no-such-host.invalid");
  EXPECT_FALSE(CSISocket::getcanonicalname(u"", out));
}

// The -5 fallback works as a probe: only when it is not returned is the entry present, and then 22
// must come back regardless of the fallback given.
TEST(CSISocket, GetPortByName) {
  // An entry that Debian's /etc/services has.
  if (CSISocket::getportbyname("ssh", -5) != -5) EXPECT_EQ(CSISocket::getportbyname("ssh", 6400), 22);
  else GTEST_LOG_(INFO) << "no ssh entry in the services database";
  // A missing entry gives the fallback passed, 0 only when 0 is passed.
  EXPECT_EQ(CSISocket::getportbyname("nsclient-no-such-service", 6400), 6400);
  EXPECT_EQ(CSISocket::getportbyname("nsclient-no-such-service", 0), 0);
  // An empty name and a null name both give the fallback instead of failing.
  EXPECT_EQ(CSISocket::getportbyname("", 6400), 6400);
  EXPECT_EQ(CSISocket::getportbyname(nullptr, 7), 7);
}

TEST(CSISocket, MatchHosts) {
  struct Case {
    std::u16string a, b;
    bool match, sameHost;
  };
  // Hosts are compared after resolution and without regard to case, and a missing port takes the
  // default 6400. sameHost reports whether the hosts agree, even when the ports differ. A proxy
  // prefix is ignored. A host that does not resolve matches nothing.
  const Case cases[] = {
      {u"127.0.0.1:2809", u"127.0.0.1:2809", true, true},
      {u"LOCALHOST:2809", u"localhost:2809", true, true},
      {u"localhost:2809", u"127.0.0.1:2809", true, true},
      {u"127.0.0.1:2809", u"127.0.0.1:2810", false, true},
      {u"127.0.0.1", u"127.0.0.1:6400", true, true},  // default port
      {u"127.0.0.1", u"127.0.0.1:6401", false, true},
      {u"127.0.0.1:1", u"127.0.0.2:1", false, false},
      {u"[::1]:5", u"::1", false, true},
      {u"[::1]:6400", u"::1", true, true},
      {u"no-such-host.invalid:1", u"127.0.0.1:1", false, false},
      {u"socks5://p:1|127.0.0.1:1", u"127.0.0.1:1", true, true},
  };
  for (const auto& c : cases) {
    // The flag is preset to the opposite of the expected value, so the check proves matchhosts
    // actually writes it.
    bool same = !c.sameHost;
    EXPECT_EQ(CSISocket::matchhosts(c.a, c.b, 6400, &same), c.match) << U8(c.a) << " vs " << U8(c.b);
    EXPECT_EQ(same, c.sameHost) << U8(c.a) << " vs " << U8(c.b);
    // A null out pointer must be accepted and must not change the result.
    EXPECT_EQ(CSISocket::matchhosts(c.a, c.b, 6400, nullptr), c.match);  // no out flag
  }
}

TEST(SocksHelpers, SplitAndMakeURI) {
  struct Case {
    std::u16string text, proxy, address;
  };
  // The split is at the first "|" only: "p|a|b" keeps "a|b" as the address. Text without a "|" has
  // an empty proxy, and "@cluster" is an ordinary address.
  const Case cases[] = {
      {u"host:2809", u"", u"host:2809"},
      {u"socks5://proxyhost:1080|host:port", u"socks5://proxyhost:1080", u"host:port"},
      {u"p|a|b", u"p", u"a|b"},
      {u"|a", u"", u"a"},
      {u"", u"", u""},
      {u"@cluster", u"", u"@cluster"},
  };
  for (const auto& c : cases) {
    // The preset values show that both outputs are overwritten, even with an empty proxy.
    SWCharString proxy = u"x", address = u"y";
    SocksHelpers::SplitURI(c.text, proxy, address);
    EXPECT_EQ(proxy.str(), c.proxy) << U8(c.text);
    EXPECT_EQ(address.str(), c.address) << U8(c.text);
  }
  // With an empty proxy no "|" is written, so MakeURI and SplitURI stay inverse.
  EXPECT_EQ(SocksHelpers::MakeURI(u"", u"host:1").str(), u"host:1");
  EXPECT_EQ(SocksHelpers::MakeURI(u"socks5://p:1080", u"host:1").str(), u"socks5://p:1080|host:1");
  // Round trip, also in place.
  for (const auto& pa : std::vector<std::pair<std::u16string, std::u16string>>{
           {u"", u"h:1"}, {u"socks5://p:1080", u"h:1"}, {u"socks4://a", u"x|y"}, {u"p", u""}}) {
    SWCharString text = SocksHelpers::MakeURI(pa.first, pa.second);
    SWCharString proxy;
    // text is both the input and the address output here, so SplitURI must read the input before
    // it writes the address.
    SocksHelpers::SplitURI(text, proxy, text);
    EXPECT_EQ(proxy.str(), pa.first);
    EXPECT_EQ(text.str(), pa.second);
  }
}

TEST(SocksHelpers, QuoteRoundTrip) {
  // The names hold the cache file's separators, control characters, characters beyond the BMP,
  // lone and reversed surrogates, and backslashes followed by letters that look like escapes.
  const std::vector<std::u16string> names = {
      u"",
      u"plain:2809",
      u"semi;colon",
      u";;",
      u"tab\there",
      u"new\nline\r",
      u"back\\slash\\",
      u"\"quoted\"",
      u"\\s not an escape",
      std::u16string(u"ctl") + char16_t(1) + char16_t(0x7f),
      u"\u00e9\u65e5\U0001F600",
      std::u16string(u"lone") + char16_t(0xDDDD) + char16_t(0xD800),
      std::u16string(1, char16_t(0xDC00)) + char16_t(0xD83D) + char16_t(0xDE00),
  };
  for (const auto& n : names) {
    // The quoted form must hold none of the separator characters and must convert to UTF-8 even
    // when the name has lone surrogates. UnquoteForRegistry must then restore the exact original.
    const SWCharString q = SocksHelpers::QuoteForRegistry(n);
    // A quoted entry always converts to UTF-8, as the cache file is written.
    std::string utf8;
    EXPECT_TRUE(q.copyTo(utf8)) << U8(q);
    for (char16_t c : q.str()) {
      EXPECT_NE(c, u';');
      EXPECT_NE(c, u'\t');
      EXPECT_NE(c, u'\n');
      EXPECT_NE(c, u'"');
    }
    EXPECT_EQ(SocksHelpers::UnquoteForRegistry(q).str(), n) << U8(q);
  }
  // ";" is written as a backslash plus "s", and a backslash is doubled.
  EXPECT_EQ(SocksHelpers::QuoteForRegistry(u"a;b\\").str(), u"a\\sb\\\\");
  // A lone surrogate is written as a backslash, "u" and four hex digits, which keeps the quoted
  // text convertible.
  EXPECT_EQ(SocksHelpers::QuoteForRegistry(std::u16string(1, char16_t(0xD800))).str(), u"\\uD800");
  // Surrounding double quotes, as in a hand-written entry, are stripped.
  EXPECT_EQ(SocksHelpers::UnquoteForRegistry(u"\"host:1\"").str(), u"host:1");  // hand-written
  // An unknown escape such as "z" yields the letter itself, and a trailing backslash is kept.
  EXPECT_EQ(SocksHelpers::UnquoteForRegistry(u"a\\zb\\").str(), u"azb\\");
  // A "u" escape needs four hex digits. With only "12" after it, the backslash is dropped and
  // "u12" stays as text.
  EXPECT_EQ(SocksHelpers::UnquoteForRegistry(u"\\u00e9\\u12").str(), u"\u00e9u12");
}

}  // namespace
