// nsclient.hpp: a header-only C++17 layer over the NS_ functions of
// nsclient.h. It adds no exported symbol and no ABI of its own: every
// operation is an inline call of an exported function.
//
//   nsclient::Session  owns one service handle (move-only, terminated by its
//                      destructor or close()) and offers the naming operations;
//   nsclient::Path     a dotted path and the kind of its last name, checked
//                      against the NCKey record sizes when it is built;
//   nsclient::Match    one search or listing result, owning its object reference;
//   nsclient::Options  settings in code, and the event callback;
//   nsclient::Event    what happened to the connection or the registrations;
//   nsclient::error    the exception of the throwing overloads.
//
// Errors follow std::filesystem: every operation has an overload that takes
// a std::error_code& and one that throws nsclient::error. The layer reads the
// library's error record (NS_GetLastError) on the calling thread right after
// the failed call; the codes are those of nsclient.h (NS_ERR_...) in the
// error category nsclient::category(), so `ec == NS_ERR_ALREADY_BOUND` works.
// what() names the operation and its path before the library's text.
//
// References: the layer never takes over a reference of the caller. What the
// C functions consume (the ORB, the objects) is duplicated first, so the
// caller's _var stays valid whatever the outcome; found references are
// duplicated into the Match before the C result array is released.
#ifndef NSCLIENT_NSCLIENT_HPP
#define NSCLIENT_NSCLIENT_HPP

#include <omniORB4/CORBA.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nsclient.h"
#include "nskey.h"

namespace nsclient {

// The error category of the library's codes (name "nsclient"). message(c)
// is the library's standard text of code c (NS_ErrorText): the same
// whatever calls failed before. The category object lives in an inline
// function: one per program as long as the layer's inline functions are
// not hidden per shared object.
const std::error_category& category() noexcept;

}  // namespace nsclient

// Lets the codes of nsclient.h stand for error codes of nsclient::category().
inline std::error_code make_error_code(NSErrorCode code) noexcept {
  return std::error_code(static_cast<int>(code), nsclient::category());
}

namespace std {
template <>
struct is_error_code_enum<NSErrorCode> : true_type {};
}  // namespace std

namespace nsclient {

// Thrown by the overloads without std::error_code&. code() is the library's
// code in nsclient::category() (or a std::errc code for a Path that does
// not fit a record); what() is the library's text of this failure as it
// stood in the error record, or the layer's own text for a failure the
// layer found before calling the library.
class error : public std::system_error {
 public:
  error(std::error_code code, std::string text)
      : std::system_error(code, text),
        m_text(std::make_shared<const std::string>(std::move(text))) {}
  const char* what() const noexcept override { return m_text->c_str(); }

 private:
  std::shared_ptr<const std::string> m_text;  // shared, so that copies never throw
};

namespace detail {

// --- UTF-8 and UTF-16 ---

// Strict UTF-8 to UTF-16: false for malformed or overlong sequences,
// surrogate code points and values above U+10FFFF.
inline bool Utf8ToUtf16(const std::string& in, std::u16string& out) {
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  out.clear();
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    const unsigned char lead = static_cast<unsigned char>(in[i]);
    std::size_t length = 1;
    char32_t point = lead;
    if (lead >= 0x80) {
      if ((lead & 0xE0) == 0xC0) {
        length = 2;
      } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
      } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
      } else {
        return false;
      }
      point = lead & (0x7Fu >> length);  // the payload bits of the lead byte
    }
    if (length > in.size() - i) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(in[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    if (point < kMinimum[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
      return false;
    if (point < 0x10000) {
      out += static_cast<char16_t>(point);
    } else {
      point -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (point >> 10));
      out += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
    }
    i += length;
  }
  return true;
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
inline std::string Utf16ToUtf8(const char16_t* text, std::size_t length) {
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    char32_t point = text[i];
    if (point >= 0xD800 && point <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      point = 0x10000 + ((point - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (point >= 0xD800 && point <= 0xDFFF) {
      point = 0xFFFD;
    }
    if (point < 0x80) {
      out += static_cast<char>(point);
    } else if (point < 0x800) {
      out += static_cast<char>(0xC0 | (point >> 6));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      out += static_cast<char>(0xE0 | (point >> 12));
      out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (point >> 18));
      out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    }
  }
  return out;
}

inline std::string Utf16ToUtf8(const std::u16string& text) {
  return Utf16ToUtf8(text.data(), text.size());
}

// Length of a zero-terminated field, never past its capacity.
inline std::size_t FieldLength(const char16_t* field, std::size_t capacity) {
  std::size_t n = 0;
  while (n < capacity && field[n] != 0) ++n;
  return n;
}

class Category final : public std::error_category {
 public:
  const char* name() const noexcept override { return "nsclient"; }
  std::string message(int code) const override {
    const char16_t* text = NS_ErrorText(static_cast<uint32_t>(code));
    return Utf16ToUtf8(text, FieldLength(text, 1u << 16));
  }
};

// How a call ended: the error code (clear on success) and its text.
struct Outcome {
  std::error_code code;
  std::string text;
  explicit operator bool() const noexcept { return static_cast<bool>(code); }
};

// The calling thread's error record on `handle`, text read in full.
inline void ReadRecord(NSHandle handle, uint32_t& code, std::string& text) {
  std::u16string buffer(512, u'\0');
  for (;;) {
    code = NS_OK;
    if (!NS_GetLastError(handle, &code, &buffer[0], static_cast<int>(buffer.size()))) {
      text.clear();
      return;
    }
    const std::size_t length = FieldLength(buffer.data(), buffer.size());
    // A text that fills the buffer may have been cut: read it again larger.
    if (length + 1 < buffer.size() || buffer.size() >= (1u << 20)) {
      text = Utf16ToUtf8(buffer.data(), length);
      return;
    }
    buffer.assign(buffer.size() * 2, u'\0');
  }
}

// A failure with the code and text read from an error record.
inline Outcome Failure(uint32_t code, std::string text) {
  if (code == NS_OK) {
    // Every failing call leaves a code; should one not, the failure is
    // still reported, as an unexpected one.
    return {make_error_code(NS_ERR_EXCEPTION), "the call failed without an error record"};
  }
  return {make_error_code(static_cast<NSErrorCode>(code)), std::move(text)};
}

// The failure of the call just made on `handle` by this thread; its text
// starts with `what` (the operation and its path) when that is given.
inline Outcome Failure(NSHandle handle, const std::string& what = std::string()) {
  uint32_t code = NS_OK;
  std::string text;
  ReadRecord(handle, code, text);
  return Failure(code, what.empty() ? std::move(text) : what + ": " + text);
}

inline Outcome Result(NSHandle handle, bool ok, const std::string& what = std::string()) {
  return ok ? Outcome() : Failure(handle, what);
}

inline Outcome Closed() {
  return {make_error_code(NS_ERR_NOT_CONNECTED), "the nsclient session is closed"};
}

// The error_code overloads report; the others throw.
inline void Report(const Outcome& outcome, std::error_code& ec) noexcept { ec = outcome.code; }
inline void Throw(Outcome outcome) {
  if (outcome) throw error(outcome.code, std::move(outcome.text));
}

}  // namespace detail

inline const std::error_category& category() noexcept {
  static const detail::Category instance;
  return instance;
}

// A path argument: a dotted id ("Servers.Alpha", a backslash escaping a "."
// or "\" inside a name, as in the C records) and the kind of its last name.
// The empty path is the root. A Path always fits an NCKey record: building
// one whose id is longer than max_id_length or whose kind is longer than
// max_kind_length UTF-16 units fails with std::errc::filename_too_long (never
// a silent cut), a zero unit in either with std::errc::invalid_argument and
// malformed UTF-8 or an unpaired surrogate with
// std::errc::illegal_byte_sequence. The throwing constructors throw
// nsclient::error; after a failed error_code constructor the path is empty.
// A Path is a plain value: copies are independent, const use is thread-safe.
class Path {
 public:
  static constexpr std::size_t max_id_length = MAX_NCKEY_ID_LENGTH - 1;
  static constexpr std::size_t max_kind_length = MAX_NCKEY_KIND_LENGTH - 1;

  Path() = default;
  // UTF-16 text.
  Path(std::u16string id, std::u16string kind = std::u16string()) {
    detail::Throw(Assign(std::move(id), std::move(kind)));
  }
  Path(std::u16string id, std::u16string kind, std::error_code& ec) {
    detail::Report(Assign(std::move(id), std::move(kind)), ec);
  }
  Path(const char16_t* id, const char16_t* kind = u"")
      : Path(std::u16string(id), std::u16string(kind)) {}
  // UTF-8 text.
  Path(const std::string& id, const std::string& kind = std::string()) {
    detail::Throw(AssignUtf8(id, kind));
  }
  Path(const std::string& id, const std::string& kind, std::error_code& ec) {
    detail::Report(AssignUtf8(id, kind), ec);
  }
  Path(const char* id, const char* kind = "") : Path(std::string(id), std::string(kind)) {}

  // The fields of a record, read up to their terminator and never past
  // their capacity, as the library reads them.
  static Path from_record(const NCKey& key) { return FromFields(key.id, key.kind); }

  // `name` with its "." and "\" escaped, to be one name of a dotted id.
  static std::u16string escape(const std::u16string& name) {
    std::u16string out;
    for (char16_t c : name) {
      if (c == u'.' || c == u'\\') out += u'\\';
      out += c;
    }
    return out;
  }
  static std::string escape(const std::string& name) {
    std::string out;
    for (char c : name) {
      if (c == '.' || c == '\\') out += '\\';
      out += c;
    }
    return out;
  }

  const std::u16string& id() const noexcept { return m_id; }
  const std::u16string& kind() const noexcept { return m_kind; }
  std::string id_utf8() const { return detail::Utf16ToUtf8(m_id); }
  std::string kind_utf8() const { return detail::Utf16ToUtf8(m_kind); }
  bool empty() const noexcept { return m_id.empty() && m_kind.empty(); }

  // The record of this path, zero-filled behind the text.
  NCKey record() const noexcept {
    NCKey key{};
    m_id.copy(key.id, max_id_length);
    m_kind.copy(key.kind, max_kind_length);
    return key;
  }

  friend bool operator==(const Path& a, const Path& b) noexcept {
    return a.m_id == b.m_id && a.m_kind == b.m_kind;
  }
  friend bool operator!=(const Path& a, const Path& b) noexcept { return !(a == b); }

 private:
  friend class Session;

  static Path FromFields(const char16_t* id, const char16_t* kind) {
    Path path;
    path.m_id.assign(id, detail::FieldLength(id, max_id_length));
    path.m_kind.assign(kind, detail::FieldLength(kind, max_kind_length));
    return path;
  }

  static detail::Outcome Check(const std::u16string& text, std::size_t limit, const char* field) {
    const std::string what = std::string("nsclient::Path: the ") + field;
    if (text.size() > limit) {
      return {std::make_error_code(std::errc::filename_too_long),
              what + " has " + std::to_string(text.size()) + " UTF-16 units; its record holds " +
                  std::to_string(limit)};
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c == 0)
        return {std::make_error_code(std::errc::invalid_argument), what + " holds a zero unit"};
      const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
      if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        ++i;
      } else if (high || low) {
        return {std::make_error_code(std::errc::illegal_byte_sequence),
                what + " holds an unpaired surrogate"};
      }
    }
    return {};
  }

  detail::Outcome Assign(std::u16string id, std::u16string kind) {
    detail::Outcome outcome = Check(id, max_id_length, "id");
    if (!outcome) outcome = Check(kind, max_kind_length, "kind");
    if (outcome) return outcome;
    m_id = std::move(id);
    m_kind = std::move(kind);
    return {};
  }

  detail::Outcome AssignUtf8(const std::string& id, const std::string& kind) {
    std::u16string wideId, wideKind;
    if (!detail::Utf8ToUtf16(id, wideId) || !detail::Utf8ToUtf16(kind, wideKind)) {
      return {std::make_error_code(std::errc::illegal_byte_sequence),
              "nsclient::Path: the text is not valid UTF-8"};
    }
    return Assign(std::move(wideId), std::move(wideKind));
  }

  std::u16string m_id;
  std::u16string m_kind;
};

// One search result: the path relative to the searched context with the
// kind of its last name, whether the binding is a context (see docs/search.md
// on search patterns), and its reference, owned by the Match.
struct Match {
  Path path;
  bool is_context = false;
  CORBA::Object_var object;
};

// What happened to a session's connection or registrations (NSEvent).
struct Event {
  enum class Kind {
    connected = NS_EVENT_CONNECTED,          // server, cluster
    lost = NS_EVENT_LOST,                    // code, text, server
    failed_over = NS_EVENT_FAILED_OVER,      // server, cluster
    names_missing = NS_EVENT_NAMES_MISSING,  // count
    restored = NS_EVENT_RESTORED,            // count, since_loss, since_back
    replay_failed = NS_EVENT_REPLAY_FAILED,  // code, text, path
  };
  Kind kind = Kind::connected;
  std::error_code code;  // in nsclient::category(); clear when it does not apply
  std::string text;
  std::string server;
  std::string cluster;
  Path path;  // replay_failed: the name that could not be made again
  unsigned count = 0;
  double since_loss = 0;  // seconds from the loss to the restore
  double since_back = 0;  // seconds from the server's return to the restore

  static Event from(const NSEvent& e) {
    Event out;
    out.kind = static_cast<Kind>(e.type);
    if (e.code != NS_OK) out.code = make_error_code(static_cast<NSErrorCode>(e.code));
    const auto utf8 = [](const char16_t* t) {
      return t == nullptr ? std::string()
                          : detail::Utf16ToUtf8(t, detail::FieldLength(t, 1u << 20));
    };
    out.text = utf8(e.text);
    out.server = utf8(e.server);
    out.cluster = utf8(e.cluster);
    if (e.path != nullptr && e.kind != nullptr) {
      std::error_code ignored;
      out.path = Path(std::u16string(e.path), std::u16string(e.kind), ignored);
    }
    out.count = e.count;
    out.since_loss = e.sinceLoss;
    out.since_back = e.sinceBack;
    return out;
  }
};

// Settings of a session in code (NSOptions). An unset field takes its
// environment variable, then the library's default (see nsclient.h).
struct Options {
  std::optional<std::chrono::milliseconds> call_timeout;
  std::optional<std::chrono::milliseconds> check_interval;
  std::optional<std::chrono::milliseconds> verify_interval;
  std::optional<std::chrono::milliseconds> probe_interval;
  std::optional<int> trace_level;
  std::optional<std::string> cluster_cache;
  bool background_thread = true;
  // Called for each event of the session, on the library's background
  // thread or on a thread whose call saw the event, one event at a time;
  // it may call the session, but not close it. Set here, it is told of the
  // first connection too.
  std::function<void(const Event&)> on_event;
};

namespace detail {

// The callback of a session, handed to the library as the context of the
// C callback. It lives until the session is closed, also after on_event
// replaced it, because the library may be calling it at that moment.
struct EventSink {
  std::function<void(const Event&)> callback;
};

inline void DeliverEvent(NSHandle, const NSEvent* event, void* context) {
  const auto* sink = static_cast<const EventSink*>(context);
  if (sink != nullptr && event != nullptr && sink->callback) sink->callback(Event::from(*event));
}

// A duration as the int32 milliseconds of NSOptions; false when it does
// not fit.
inline bool ToMilliseconds(const std::optional<std::chrono::milliseconds>& value, int32_t& out) {
  if (!value) return true;
  if (value->count() < 0 || value->count() > INT32_MAX) return false;
  out = static_cast<int32_t>(value->count());
  return true;
}

}  // namespace detail

// The connection of a session as of now (NS_GetConnectionState).
struct ConnectionState {
  bool connected = false;
  std::string server;   // "host:port" or the server's name; empty when not connected
  std::string cluster;  // "@name"; empty outside a cluster
};

// A service handle. A Session is opened with an ORB, a server key (see the
// docs/server-keys.md for the key forms; empty: the ORB's "NameService" initial
// reference) and whether the handle runs its background thread, and is
// terminated (NS_TermNameService) by close() or its destructor.
//
// Ownership: object references passed in stay the caller's; the ORB is
// duplicated, and it must outlive the session.
// Threads: the operations may be called from several threads at once (the
// library runs the calls of one handle one after another); close(), moves
// and destruction must not overlap any other use. Each thread's errors are
// its own.
// Errors: on a closed (default-constructed, moved-from or closed) session
// every operation fails with NS_ERR_NOT_CONNECTED. The codes each
// operation leaves are those of its C function in nsclient.h.
class Session {
 public:
  Session() noexcept = default;

  // NS_InitNameService. The throwing form terminates the handle before it
  // throws. The error_code form keeps a handle whose first connection
  // failed (is_open() stays true): reconnect() tries again, every
  // operation reconnects first, and the background thread keeps trying.
  Session(CORBA::ORB_ptr orb, const std::u16string& server_key, bool background_thread) {
    detail::Outcome outcome = Open(orb, server_key, background_thread);
    if (outcome) close();
    detail::Throw(std::move(outcome));
  }
  Session(CORBA::ORB_ptr orb, const std::u16string& server_key, bool background_thread,
          std::error_code& ec) {
    detail::Report(Open(orb, server_key, background_thread), ec);
  }
  Session(CORBA::ORB_ptr orb, const std::string& server_key, bool background_thread)
      : Session(orb, Utf16(server_key), background_thread) {}
  Session(CORBA::ORB_ptr orb, const std::string& server_key, bool background_thread,
          std::error_code& ec)
      : Session(orb, Utf16(server_key), background_thread, ec) {}

  // NS_InitNameServiceWithOptions: the settings of `options`, the rest from
  // the environment. Options out of their ranges fail with
  // NS_ERR_INVALID_ARGUMENT and leave the session closed.
  Session(CORBA::ORB_ptr orb, const std::string& server_key, const Options& options) {
    detail::Outcome outcome = OpenWith(orb, Utf16(server_key), options);
    if (outcome) close();
    detail::Throw(std::move(outcome));
  }
  Session(CORBA::ORB_ptr orb, const std::string& server_key, const Options& options,
          std::error_code& ec) {
    detail::Report(OpenWith(orb, Utf16(server_key), options), ec);
  }

  ~Session() { close(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  Session(Session&& other) noexcept
      : m_handle(std::exchange(other.m_handle, nullptr)), m_sinks(std::move(other.m_sinks)) {}
  Session& operator=(Session&& other) noexcept {
    if (this != &other) {
      close();
      m_handle = std::exchange(other.m_handle, nullptr);
      m_sinks = std::move(other.m_sinks);
    }
    return *this;
  }

  // Terminates the handle now (background thread stopped, registrations
  // forgotten, not unregistered); nothing on a closed session. No event
  // callback runs after it returned. Not from the session's own callback.
  void close() noexcept {
    if (m_handle != nullptr) NS_TermNameService(&m_handle);
    m_handle = nullptr;
    m_sinks.clear();
  }
  // True while the session holds a handle: also after a failed first
  // connection of the error_code constructor (see connected()).
  bool is_open() const noexcept { return m_handle != nullptr; }
  // True while the handle is connected to a name server, as of the last
  // call or background step that ended; never waits for a call.
  bool connected() const noexcept { return state().connected; }
  ConnectionState state() const noexcept {
    ConnectionState out;
    if (m_handle == nullptr) return out;
    NSConnectionState raw{};
    raw.size = sizeof raw;
    if (NS_GetConnectionState(m_handle, &raw) == 0) return out;
    out.connected = raw.connected != 0;
    try {
      out.server = detail::Utf16ToUtf8(raw.server, detail::FieldLength(raw.server, 320));
      out.cluster = detail::Utf16ToUtf8(raw.cluster, detail::FieldLength(raw.cluster, 320));
    } catch (...) {
      // Out of memory for two short strings: the flag is still true.
    }
    return out;
  }

  // Sets the function told of the session's events (an empty one: none),
  // replacing the previous one. See Options::on_event.
  void on_event(std::function<void(const Event&)> callback) {
    if (m_handle == nullptr) return;
    m_sinks.push_back(std::make_unique<detail::EventSink>());
    m_sinks.back()->callback = std::move(callback);
    NS_SetEventCallback(m_handle, m_sinks.back()->callback ? detail::DeliverEvent : nullptr,
                        m_sinks.back().get());
  }
  // The handle for the C functions; it stays owned by the session.
  NSHandle native_handle() const noexcept { return m_handle; }

  // NS_Reconnect: the current target (empty key), or a new one.
  void reconnect(const std::u16string& server_key = std::u16string()) {
    detail::Throw(Reconnect(server_key));
  }
  void reconnect(const std::u16string& server_key, std::error_code& ec) {
    detail::Report(Reconnect(server_key), ec);
  }
  void reconnect(const std::string& server_key) { reconnect(Utf16(server_key)); }
  void reconnect(const std::string& server_key, std::error_code& ec) {
    reconnect(Utf16(server_key), ec);
  }
  void reconnect(std::error_code& ec) { reconnect(std::u16string(), ec); }

  // NS_Register: binds `object` under context + name + process id + node
  // id; a nil object creates a naming context at context + name. Already
  // bound: NS_ERR_ALREADY_BOUND.
  void register_object(const Path& context, const Path& name, CORBA::Object_ptr object) {
    detail::Throw(Register(context, name, object));
  }
  void register_object(const Path& context, const Path& name, CORBA::Object_ptr object,
                       std::error_code& ec) {
    detail::Report(Register(context, name, object), ec);
  }

  // NS_Reregister: binds `object` over whatever is bound there. Telling
  // whether the object is a naming context may ask the object's server; a
  // CORBA system exception from there is reported as NS_ERR_OBJECT_NOT_EXIST,
  // NS_ERR_COMM_FAILURE or NS_ERR_SYSTEM_EXCEPTION with the exception's name
  // as its text.
  void reregister(const Path& context, const Path& name, CORBA::Object_ptr object) {
    detail::Throw(Reregister(context, name, object));
  }
  void reregister(const Path& context, const Path& name, CORBA::Object_ptr object,
                  std::error_code& ec) {
    detail::Report(Reregister(context, name, object), ec);
  }

  // NS_Unregister: no binding there is NS_ERR_NOT_FOUND.
  void unregister(const Path& context, const Path& name) {
    detail::Throw(Unregister(context, name));
  }
  void unregister(const Path& context, const Path& name, std::error_code& ec) {
    detail::Report(Unregister(context, name), ec);
  }

  // NS_Rename: context + old_name becomes context + new_name.
  void rename(const Path& context, const Path& old_name, const Path& new_name) {
    detail::Throw(Rename(context, old_name, new_name));
  }
  void rename(const Path& context, const Path& old_name, const Path& new_name,
              std::error_code& ec) {
    detail::Report(Rename(context, old_name, new_name), ec);
  }

  // NS_ReregisterAll / NS_UnregisterAll: every registration of the handle.
  void reregister_all() { detail::Throw(Bulk(NS_ReregisterAll, "reregister all")); }
  void reregister_all(std::error_code& ec) {
    detail::Report(Bulk(NS_ReregisterAll, "reregister all"), ec);
  }
  void unregister_all() { detail::Throw(Bulk(NS_UnregisterAll, "unregister all")); }
  void unregister_all(std::error_code& ec) {
    detail::Report(Bulk(NS_UnregisterAll, "unregister all"), ec);
  }

  // NS_CheckValidity: true when `object` is not nil and exists. Like
  // std::filesystem::exists, an object that does not exist, a nil one, or
  // one whose server cannot be reached is the answer false, not an error;
  // only a closed session is an error.
  bool check(CORBA::Object_ptr object) {
    detail::Outcome outcome;
    const bool alive = Check(object, outcome);
    detail::Throw(std::move(outcome));
    return alive;
  }
  bool check(CORBA::Object_ptr object, std::error_code& ec) {
    detail::Outcome outcome;
    const bool alive = Check(object, outcome);
    detail::Report(outcome, ec);
    return alive;
  }

  // NS_FindNSItems: the bindings below `context` that match `pattern` ("%"
  // wildcards; see docs/search.md). Nothing matched, also when the
  // pattern's fixed part is not bound: an empty vector, no error. A
  // `context` that is not bound: NS_ERR_NOT_FOUND, its text naming it.
  // On an error the vector is empty.
  std::vector<Match> find(const Path& context, const Path& pattern) {
    detail::Outcome outcome;
    std::vector<Match> found = Find(context, pattern, outcome);
    detail::Throw(std::move(outcome));
    return found;
  }
  std::vector<Match> find(const Path& context, const Path& pattern, std::error_code& ec) {
    detail::Outcome outcome;
    std::vector<Match> found = Find(context, pattern, outcome);
    detail::Report(outcome, ec);
    return found;
  }

  // NS_ResolveName: the object bound at exactly `path` (or context + name):
  // no wildcards, the kind is the last name's. Nothing bound there is
  // NS_ERR_NOT_FOUND. An object registered with register_object is bound
  // below its name, under the process id and node id: use the path that
  // find reports. The reference is the caller's.
  CORBA::Object_var resolve(const Path& path) { return resolve(Path(), path); }
  CORBA::Object_var resolve(const Path& path, std::error_code& ec) {
    return resolve(Path(), path, ec);
  }
  CORBA::Object_var resolve(const Path& context, const Path& name) {
    detail::Outcome outcome;
    CORBA::Object_var found = Resolve(context, name, outcome);
    detail::Throw(std::move(outcome));
    return found;
  }
  CORBA::Object_var resolve(const Path& context, const Path& name, std::error_code& ec) {
    detail::Outcome outcome;
    CORBA::Object_var found = Resolve(context, name, outcome);
    detail::Report(outcome, ec);
    return found;
  }

  // NS_ListContext: the bindings directly in the context at `context`
  // (empty: the root), each with its one-name path (escaped) and kind and
  // whether it is a context; the objects are nil (use resolve). No such
  // context: NS_ERR_NOT_FOUND; an object there: NS_ERR_CANNOT_PROCEED.
  std::vector<Match> list(const Path& context = Path()) {
    detail::Outcome outcome;
    std::vector<Match> found = List(context, outcome);
    detail::Throw(std::move(outcome));
    return found;
  }
  std::vector<Match> list(const Path& context, std::error_code& ec) {
    detail::Outcome outcome;
    std::vector<Match> found = List(context, outcome);
    detail::Report(outcome, ec);
    return found;
  }

  // NS_GetCMSName / NS_GetClusterName: the server ("host:port") and the
  // cluster ("@name") reached by name; empty when none. Never wait for
  // other calls.
  std::string server() const { return Name(NS_GetCMSName); }
  std::string server(std::error_code& ec) const { return Name(NS_GetCMSName, ec); }
  std::string cluster() const { return Name(NS_GetClusterName); }
  std::string cluster(std::error_code& ec) const { return Name(NS_GetClusterName, ec); }

 private:
  using NameGetter = bool (*)(NSHandle, char16_t*, int);

  // A server key in UTF-8 for the interface; malformed text cannot name a
  // server, so it is given on unchanged unit by unit and fails to connect.
  static std::u16string Utf16(const std::string& text) {
    std::u16string wide;
    if (!detail::Utf8ToUtf16(text, wide)) wide.assign(text.begin(), text.end());
    return wide;
  }

  // "<operation> <context.name> (kind k)": what a failure's text starts with.
  static std::string Describe(const char* operation, const Path& context, const Path& name) {
    std::string path = context.id_utf8();
    if (!path.empty() && !name.id().empty()) path += '.';
    path += name.id_utf8();
    std::string out = std::string(operation) + " " + (path.empty() ? "the root" : path);
    if (!name.kind().empty()) out += " (kind " + name.kind_utf8() + ")";
    return out;
  }
  static std::string DescribeKey(const char* operation, const std::u16string& key) {
    return std::string(operation) + " " +
           (key.empty() ? std::string("the default name service") : detail::Utf16ToUtf8(key));
  }

  detail::Outcome Open(CORBA::ORB_ptr orb, const std::u16string& key, bool backgroundThread) {
    const bool connected =
        NS_InitNameService(CORBA::ORB::_duplicate(orb), &m_handle, key.c_str(), backgroundThread);
    if (m_handle == nullptr) throw std::bad_alloc();  // no handle could be created
    return detail::Result(m_handle, connected, DescribeKey("connect to", key));
  }

  detail::Outcome OpenWith(CORBA::ORB_ptr orb, const std::u16string& key, const Options& o) {
    NSOptions raw;
    NS_InitOptions(&raw);
    const bool fits = detail::ToMilliseconds(o.call_timeout, raw.callTimeoutMs) &&
                      detail::ToMilliseconds(o.check_interval, raw.checkIntervalMs) &&
                      detail::ToMilliseconds(o.verify_interval, raw.verifyIntervalMs) &&
                      detail::ToMilliseconds(o.probe_interval, raw.probeIntervalMs) &&
                      (!o.trace_level || *o.trace_level >= 0);
    const detail::Outcome invalid{
        make_error_code(NS_ERR_INVALID_ARGUMENT),
        DescribeKey("connect to", key) +
            ": an option is out of its range (call timeout 0 to 86400000 ms, check and verify "
            "intervals 10 to 86400000 ms, probe interval 0 to 86400000 ms, trace level 0 or "
            "more, a cluster cache path that is not empty)"};
    if (!fits) return invalid;
    if (o.trace_level) raw.traceLevel = *o.trace_level;
    raw.backgroundThread = o.background_thread ? 1 : 0;
    if (o.cluster_cache) raw.clusterCachePath = o.cluster_cache->c_str();
    if (o.on_event) {
      m_sinks.push_back(std::make_unique<detail::EventSink>());
      m_sinks.back()->callback = o.on_event;
      raw.eventCallback = detail::DeliverEvent;
      raw.eventContext = m_sinks.back().get();
    }
    const bool connected =
        NS_InitNameServiceWithOptions(CORBA::ORB::_duplicate(orb), &m_handle, key.c_str(), &raw);
    if (m_handle == nullptr) {
      m_sinks.clear();
      return invalid;
    }
    return detail::Result(m_handle, connected, DescribeKey("connect to", key));
  }

  detail::Outcome Reconnect(const std::u16string& key) {
    if (m_handle == nullptr) return detail::Closed();
    return detail::Result(m_handle, NS_Reconnect(m_handle, key.c_str()),
                          DescribeKey("reconnect to", key));
  }

  detail::Outcome Register(const Path& context, const Path& name, CORBA::Object_ptr object) {
    if (m_handle == nullptr) return detail::Closed();
    const NCKey contextKey = context.record(), nameKey = name.record();
    return detail::Result(
        m_handle, NS_Register(m_handle, &contextKey, &nameKey, CORBA::Object::_duplicate(object)),
        Describe("register", context, name));
  }

  CORBA::Object_var Resolve(const Path& context, const Path& name, detail::Outcome& outcome) {
    if (m_handle == nullptr) {
      outcome = detail::Closed();
      return CORBA::Object::_nil();
    }
    const NCKey contextKey = context.record(), nameKey = name.record();
    CORBA::Object_ptr found = CORBA::Object::_nil();
    const int ok = NS_ResolveName(m_handle, &contextKey, &nameKey, &found);
    outcome = detail::Result(m_handle, ok != 0, Describe("resolve", context, name));
    return found;
  }

  std::vector<Match> List(const Path& context, detail::Outcome& outcome) {
    std::vector<Match> found;
    if (m_handle == nullptr) {
      outcome = detail::Closed();
      return found;
    }
    const NCKey contextKey = context.record();
    Naming_Context_Info* items = nullptr;
    uint32_t count = 0;
    const int ok = NS_ListContext(m_handle, &contextKey, &items, &count);
    std::unique_ptr<Naming_Context_Info*, int (*)(Naming_Context_Info**)> release(&items,
                                                                                  NS_Release);
    outcome = detail::Result(m_handle, ok != 0, Describe("list", Path(), context));
    if (!ok) return found;
    found.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      Match match;
      match.path = Path::FromFields(items[i].id, items[i].kind);
      match.is_context = items[i].isContext;
      found.push_back(std::move(match));
    }
    return found;
  }

  detail::Outcome Reregister(const Path& context, const Path& name, CORBA::Object_ptr object) {
    if (m_handle == nullptr) return detail::Closed();
    const NCKey contextKey = context.record(), nameKey = name.record();
    try {
      return detail::Result(
          m_handle,
          NS_Reregister(m_handle, &contextKey, &nameKey, CORBA::Object::_duplicate(object)),
          Describe("reregister", context, name));
    } catch (const CORBA::SystemException& ex) {
      // From the object's server, asked whether the object is a context.
      NSErrorCode code = NS_ERR_SYSTEM_EXCEPTION;
      if (CORBA::OBJECT_NOT_EXIST::_downcast(&ex)) code = NS_ERR_OBJECT_NOT_EXIST;
      if (CORBA::COMM_FAILURE::_downcast(&ex)) code = NS_ERR_COMM_FAILURE;
      return {make_error_code(code), std::string("the object's server raised CORBA::") +
                                         ex._name() + " when asked for the object's type"};
    }
  }

  detail::Outcome Unregister(const Path& context, const Path& name) {
    if (m_handle == nullptr) return detail::Closed();
    const NCKey contextKey = context.record(), nameKey = name.record();
    return detail::Result(m_handle, NS_Unregister(m_handle, &contextKey, &nameKey),
                          Describe("unregister", context, name));
  }

  detail::Outcome Rename(const Path& context, const Path& oldName, const Path& newName) {
    if (m_handle == nullptr) return detail::Closed();
    const NCKey contextKey = context.record(), oldKey = oldName.record(), newKey = newName.record();
    return detail::Result(m_handle, NS_Rename(m_handle, &contextKey, &oldKey, &newKey),
                          Describe("rename", context, oldName) + " to " + newName.id_utf8());
  }

  detail::Outcome Bulk(bool (*call)(NSHandle), const char* what) {
    if (m_handle == nullptr) return detail::Closed();
    return detail::Result(m_handle, call(m_handle), what);
  }

  bool Check(CORBA::Object_ptr object, detail::Outcome& outcome) {
    if (m_handle == nullptr) {
      outcome = detail::Closed();
      return false;
    }
    // NS_CheckValidity leaves the error record alone: false is the answer.
    return NS_CheckValidity(m_handle, CORBA::Object::_duplicate(object));
  }

  // True when something is bound at `context` (the root always is); asks
  // the server without touching this thread's error record as the caller
  // sees it (the find's failure was read before).
  bool ContextExists(const Path& context) {
    if (context.empty()) return true;
    const NCKey empty{}, contextKey = context.record();
    CORBA::Object_ptr found = CORBA::Object::_nil();
    const int ok = NS_ResolveName(m_handle, &empty, &contextKey, &found);
    CORBA::release(found);
    return ok != 0;
  }

  std::vector<Match> Find(const Path& context, const Path& pattern, detail::Outcome& outcome) {
    std::vector<Match> found;
    if (m_handle == nullptr) {
      outcome = detail::Closed();
      return found;
    }
    const NCKey contextKey = context.record(), patternKey = pattern.record();
    Naming_Context_Info* items = nullptr;
    uint32_t count = 0;
    const int ok = NS_FindNSItems(m_handle, &contextKey, &patternKey, &items, &count);
    // The array is released however this function is left.
    std::unique_ptr<Naming_Context_Info*, int (*)(Naming_Context_Info**)> release(&items,
                                                                                  NS_Release);
    if (!ok) {
      uint32_t code = NS_OK;
      std::string text;
      detail::ReadRecord(m_handle, code, text);
      // Code 0: nothing matched. Code 37 is nothing matched as well when
      // the context is there (the pattern's fixed part is not bound); a
      // context that is not there is the error, and says so.
      if (code == NS_ERR_NOT_FOUND && ContextExists(context)) return found;
      if (code == NS_ERR_NOT_FOUND && !context.empty()) {
        outcome = detail::Failure(code, Describe("find", context, pattern) + ": the context " +
                                            context.id_utf8() + " is not bound: " + text);
        return found;
      }
      if (code != NS_OK)
        outcome = detail::Failure(code, Describe("find", context, pattern) + ": " + text);
      return found;
    }
    found.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      Match match;
      match.path = Path::FromFields(items[i].id, items[i].kind);
      match.is_context = items[i].isContext;
      match.object = CORBA::Object::_duplicate(items[i].object);
      found.push_back(std::move(match));
    }
    return found;
  }

  std::string ReadName(NameGetter get, detail::Outcome& outcome) const {
    if (m_handle == nullptr) {
      outcome = detail::Closed();
      return std::string();
    }
    std::u16string buffer(256, u'\0');
    for (;;) {
      if (get(m_handle, &buffer[0], static_cast<int>(buffer.size())))
        return detail::Utf16ToUtf8(buffer.data(),
                                   detail::FieldLength(buffer.data(), buffer.size()));
      outcome = detail::Failure(m_handle);
      if (outcome.code != NS_ERR_BUFFER_TOO_SMALL || buffer.size() >= (1u << 20))
        return std::string();
      outcome = detail::Outcome();
      buffer.assign(buffer.size() * 2, u'\0');
    }
  }
  std::string Name(NameGetter get) const {
    detail::Outcome outcome;
    std::string name = ReadName(get, outcome);
    detail::Throw(std::move(outcome));
    return name;
  }
  std::string Name(NameGetter get, std::error_code& ec) const {
    detail::Outcome outcome;
    std::string name = ReadName(get, outcome);
    detail::Report(outcome, ec);
    return name;
  }

  NSHandle m_handle = nullptr;
  // Every event callback given to the handle, kept until close().
  std::vector<std::unique_ptr<detail::EventSink>> m_sinks;
};

}  // namespace nsclient

#endif
