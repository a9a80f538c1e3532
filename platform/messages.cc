// The message table and the system log.
//
// SLog speaks the syslog protocol itself (the datagram format that
// syslog(3) sends to /dev/log) over a non-blocking socket, and sends with
// MSG_DONTWAIT: with no log daemon (no /dev/log, or nobody reading it) or
// a daemon that cannot keep up, the entry is dropped and the caller never
// waits.
#include "messages.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "trace.h"

namespace {

struct MessageText {
  unsigned id;
  const char16_t* text;
};

// The English texts. 47520 + c is the standard text of error code c.
const MessageText kMessages[] = {
    {47520, u"No error."},
    {47522, u"An unexpected exception occurred."},
    {47527, u"Communication failure with the name server."},
    {47541, u"The buffer is too small."},
    {47546, u"The object does not exist."},
    {47551, u"A CORBA system exception occurred."},
    {47552, u"A CORBA user exception occurred."},
    {47553, u"The name is already bound."},
    {47554, u"The naming operation cannot proceed."},
    {47555, u"The name is invalid."},
    {47556, u"The naming context is not empty."},
    {47557, u"The name was not found."},
    {47564, u"No factory could be obtained for the server."},
    {47565, u"The root context of the name service is invalid."},
    {47567, u"SOCKS negotiation failed."},
    {47568, u"SOCKS server failure."},
    {47569, u"An argument is out of its range."},
    {33000, u"%1"},
    {48104, u"Cannot find the server factory port in the services database."},
    {48105, u"The connected server or cluster does not match the requested connection to %1."},
    {49964, u"The server name matches more than one cluster in the cluster cache."},
};

std::mutex& SinkMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::shared_ptr<SLogSink>& SinkSlot() {
  static auto* slot = new std::shared_ptr<SLogSink>;
  return *slot;
}

// Fills "%1" .. "%10" with the strings (a missing one gives empty text).
SWCharString FillPlaceholders(const SWCharString& text, const std::vector<SWCharString>& strings) {
  const std::u16string& s = text.str();
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'%' && i + 1 < s.size() && s[i + 1] >= u'1' && s[i + 1] <= u'9') {
      size_t n = s[i + 1] - u'0';
      size_t used = 1;
      if (n == 1 && i + 2 < s.size() && s[i + 2] == u'0') {
        n = 10;
        used = 2;
      }
      if (n <= strings.size()) out += strings[n - 1].str();
      i += used;
      continue;
    }
    out += s[i];
  }
  return out;
}

int SyslogSeverity(int level) {
  switch (level) {
    case 0: return LOG_ERR;
    case 1: return LOG_WARNING;
    case 2: return LOG_NOTICE;
    default: return LOG_INFO;
  }
}

std::mutex& SyslogMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
int g_syslogFd = -1;                   // guarded by SyslogMutex()
std::string* g_syslogPath = nullptr;  // guarded by SyslogMutex(); null: not chosen yet

// The log daemon's socket: $NSCLIENT_SYSLOG_SOCKET when set and not empty
// (read at the first entry, so that a test process can point it away from
// the host's log), else /dev/log.
std::string DefaultSyslogPath() {
  const char* path = std::getenv("NSCLIENT_SYSLOG_SOCKET");
  return path != nullptr && *path != '\0' ? std::string(path) : std::string("/dev/log");
}

// Sends one datagram to the local log daemon; never blocks.
void SendToSyslog(int severity, const std::string& message) {
  std::lock_guard<std::mutex> guard(SyslogMutex());
  int& fd = g_syslogFd;

  char stamp[32];
  const time_t now = time(nullptr);
  struct tm tmv;
  localtime_r(&now, &tmv);
  std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &tmv);
  char head[96];
  std::snprintf(head, sizeof head, "<%d>%s nsclient[%ld]: ", LOG_USER | severity, stamp,
                static_cast<long>(getpid()));
  std::string datagram = head;
  datagram += message;

  for (int attempt = 0; attempt < 2; ++attempt) {
    if (fd < 0) {
      fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) return;
      struct sockaddr_un addr;
      std::memset(&addr, 0, sizeof addr);
      addr.sun_family = AF_UNIX;
      if (g_syslogPath == nullptr) g_syslogPath = new std::string(DefaultSyslogPath());
      std::strncpy(addr.sun_path, g_syslogPath->c_str(), sizeof addr.sun_path - 1);
      if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        fd = -1;
        return;  // no daemon: drop the entry
      }
    }
    if (send(fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) return;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return;  // busy: drop
    // The daemon went away or restarted: reconnect once.
    close(fd);
    fd = -1;
  }
}

}  // namespace

SWCharString SResManager::LoadStringW(unsigned id) {
  for (const MessageText& m : kMessages)
    if (m.id == id) return SWCharString(m.text);
  const std::string text = "Message " + std::to_string(id) + " (no text is available for this message id).";
  return SWCharString::fromUtf8(text);
}

void SLog(int level, int category, unsigned id, const std::vector<SWCharString>& strings) {
  std::vector<SWCharString> args(strings.begin(), strings.begin() + std::min<size_t>(strings.size(), 10));
  const SWCharString text = FillPlaceholders(SResManager::LoadStringW(id), args);
  const std::string utf8 = text.toUtf8();

  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "[category %d, message %u] ", category, id);
  SendToSyslog(SyslogSeverity(level), prefix + utf8);
  STRACE(1, "slog", "SLog %1: %2", std::string(prefix), utf8);

  std::shared_ptr<SLogSink> sink;
  {
    std::lock_guard<std::mutex> guard(SinkMutex());
    sink = SinkSlot();
  }
  if (sink && *sink) (*sink)(level, category, id, args);
}

void SetSLogSocketPath(const std::string& path) {
  std::lock_guard<std::mutex> guard(SyslogMutex());
  const std::string chosen = path.empty() ? DefaultSyslogPath() : path;
  if (g_syslogPath == nullptr)
    g_syslogPath = new std::string(chosen);
  else
    *g_syslogPath = chosen;
  if (g_syslogFd >= 0) close(g_syslogFd);
  g_syslogFd = -1;
}

void SetSLogSink(SLogSink sink) {
  std::lock_guard<std::mutex> guard(SinkMutex());
  if (sink)
    SinkSlot() = std::make_shared<SLogSink>(std::move(sink));
  else
    SinkSlot().reset();
}
