// The on-disk cluster cache (its text: clustercache_text.h). Readers need
// no lock: a writer takes an exclusive flock on "<file>.lock", reads the
// current file, writes the new content to a temporary file in the same
// directory (mode 0600) and renames it over the cache, so a reader always
// sees one whole version.
#include "clustercache.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "clustercache_text.h"
#include "messages.h"
#include "socket.h"
#include "trace.h"

namespace {

const char* const kSource = "clustercache";
using Entry = ClusterCacheEntry;

// The cache in /tmp/nsclient-<uid>, a folder that another local user
// could have created first to feed false cluster members. It is used only
// when it is a real folder of this process's user that nobody else may
// write to; otherwise the process runs without a cache (empty path).
std::string PrivateTempPath() {
  const std::string dir = "/tmp/nsclient-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    STRACE(0, kSource, "cluster cache: cannot create %1: %2", dir, std::strerror(errno));
    return std::string();
  }
  struct stat st;
  if (lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
      (st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
    return dir + "/clusters";
  STRACE(0, kSource,
         "cluster cache: %1 is not a private folder of this user; running without a cluster cache",
         dir);
  SLog(0, 2, 33000,
       {SWCharString::fromUtf8("nsclient: " + dir +
                               " is not a private folder of this user; the cluster cache is not "
                               "used")});
  return std::string();
}

std::string DefaultPath() {
  const char* explicitPath = std::getenv("NSCLIENT_CLUSTER_CACHE");
  if (explicitPath != nullptr && *explicitPath != '\0') return explicitPath;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/nsclient/clusters";
  const char* home = std::getenv("HOME");
  std::string homeDir = (home != nullptr && home[0] == '/') ? home : "";
  if (homeDir.empty()) {
    struct passwd pw;
    struct passwd* result = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] == '/')
      homeDir = result->pw_dir;
  }
  if (!homeDir.empty()) return homeDir + "/.cache/nsclient/clusters";
  return PrivateTempPath();
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Creates the directory and its missing parents with mode 0700.
bool MakeDirectories(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = DirectoryOf(dir);
  if (parent != dir && !MakeDirectories(parent)) return false;
  if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return true;
  STRACE(0, kSource, "cluster cache: cannot create directory %1: %2", dir, std::strerror(errno));
  return false;
}

// Reads the cache. A missing file is empty; a damaged one is empty too,
// with a trace. `damaged` tells which.
std::vector<Entry> ReadCache(const std::string& path, bool* damaged = nullptr) {
  std::vector<Entry> entries;
  if (damaged) *damaged = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) STRACE(1, kSource, "cluster cache %1 cannot be read: %2", path, std::strerror(errno));
    return entries;
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      STRACE(1, kSource, "cluster cache %1 cannot be read: %2", path, std::strerror(errno));
      close(fd);
      return entries;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  if (text.empty()) return entries;

  const char* why = "";
  if (!ParseClusterCacheText(text, entries, why)) {
    STRACE(0, kSource, "cluster cache %1 is damaged (%2); it reads as empty", path, why);
    if (damaged) *damaged = true;
  }
  return entries;
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Longest wait for the lock of the cache file: the writer runs inside a
// call of the library, which must not hang on another process.
constexpr std::chrono::milliseconds kLockWait(1000);

// Holds an exclusive flock on "<path>.lock" while it lives; gives up when
// the lock is still held elsewhere after kLockWait.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    m_fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    while (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) ||
          std::chrono::steady_clock::now() >= deadline) {
        m_timedOut = errno == EWOULDBLOCK;
        close(m_fd);
        m_fd = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  bool timedOut() const { return m_timedOut; }
  ~FileLock() {
    if (m_fd >= 0) close(m_fd);  // releases the lock
  }
  bool held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
  bool m_timedOut = false;
};

}  // namespace

CAPSClusterCacheManager::CAPSClusterCacheManager() : m_path(DefaultPath()) {}

CAPSClusterCacheManager::CAPSClusterCacheManager(std::string path) : m_path(std::move(path)) {}

bool CAPSClusterCacheManager::IsClusterName(const SWCharString& name) {
  return !name.isEmpty() && name[0] == u'@';
}

bool CAPSClusterCacheManager::GetCachedMembers(const SWCharStringCI& name, SWCharString& clusterName,
                                               SWCharString& memberList) {
  if (name.isEmpty() || m_path.empty()) return false;
  const std::vector<Entry> entries = ReadCache(m_path);
  if (IsClusterName(name)) {
    for (const Entry& e : entries) {
      if (e.first.compareNoCase(name) == 0) {
        clusterName = e.first;
        memberList = e.second;
        return true;
      }
    }
    return false;
  }
  const Entry* found = nullptr;
  for (const Entry& e : entries) {
    bool listed = false;
    for (const SWCharString& member : SplitMemberList(e.second))
      if (member.compareNoCase(name) == 0) listed = true;
    if (!listed) continue;
    if (found != nullptr && found->first.compareNoCase(e.first) != 0) {
      STRACE(1, kSource, "cluster cache: %1 is listed by more than one cluster, %2 among them", name,
             found->first);
      throw MultiClusterException();
    }
    found = &e;
  }
  if (found == nullptr) return false;
  clusterName = found->first;
  memberList = found->second;
  return true;
}

bool CAPSClusterCacheManager::UpdateCache(const SWCharString& clusterName, const SWCharString& memberList,
                                          bool flush) {
  if (clusterName.isEmpty() || m_path.empty()) return false;
  const std::string dir = DirectoryOf(m_path);
  if (!MakeDirectories(dir)) return false;

  FileLock lock(m_path);
  if (!lock.held()) {
    if (lock.timedOut())
      STRACE(0, kSource, "cluster cache %1: the lock is held elsewhere; the cache is not written",
             m_path);
    else
      STRACE(0, kSource, "cluster cache %1: cannot lock: %2", m_path, std::strerror(errno));
    return false;
  }
  std::vector<Entry> entries = ReadCache(m_path);
  std::vector<Entry> updated;
  updated.reserve(entries.size() + 1);
  bool replaced = false;
  for (Entry& e : entries) {
    if (e.first.compareNoCase(clusterName) == 0) {
      if (!replaced && !memberList.isEmpty()) updated.emplace_back(clusterName, memberList);
      replaced = true;
    } else {
      updated.push_back(std::move(e));
    }
  }
  if (!replaced && !memberList.isEmpty()) updated.emplace_back(clusterName, memberList);

  std::random_device rd;
  const std::string temp = m_path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(rd());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    STRACE(0, kSource, "cluster cache: cannot create %1: %2", temp, std::strerror(errno));
    return false;
  }
  bool ok = WriteAll(fd, SerialiseClusterCache(updated));
  if (ok && flush) ok = fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  if (ok) ok = rename(temp.c_str(), m_path.c_str()) == 0;
  if (!ok) {
    STRACE(0, kSource, "cluster cache %1 cannot be written: %2", m_path, std::strerror(errno));
    unlink(temp.c_str());
    return false;
  }
  if (flush) {
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      fsync(dfd);
      close(dfd);
    }
  }
  return true;
}

void CAPSClusterCacheManager::ClusterSetToList(const std::set<SWCharStringCI>& members,
                                               SWCharString& list) {
  SWCharString out;
  bool first = true;
  for (const SWCharStringCI& m : members) {
    if (m.isEmpty()) continue;
    if (!first) out.concat(SWCharString(u";"));
    out.concat(SocksHelpers::QuoteForRegistry(m));
    first = false;
  }
  list = out;
}
