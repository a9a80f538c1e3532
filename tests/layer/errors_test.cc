// The layer's error paths, each taken once through the error_code overload
// and once through the throwing one: the code, and the text. A failure the
// library reports says the operation and its path, then the library's own
// text as the C interface reads it from the same thread's error record;
// message() is the code's standard text, whatever failed before. A failure
// the layer finds before calling the library (a path that does not fit a
// record, a closed session) carries a code and a text of its own.
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "layer_support.h"

namespace {

using layertest::Call;
using layertest::LastRecord;
using nsclient::Path;
using nsclient::Session;

struct Errors : layertest::OnNsServer {
  void SetUp() override {
    CORBA::Object_var object = nstest::IdleObject();
    session.register_object(context, bound, object);
    // Opened without a name server: the handle is kept and retries.
    std::error_code ec;
    unreachable = Session(nstest::TestOrb(), unreachableKey, false, ec);
    ASSERT_TRUE(ec);
    ASSERT_TRUE(unreachable.is_open());
  }
  void TearDown() override { NS_TermNameService(&cHandle); }

  // A handle of the C interface opened with `key`; the previous one ends.
  NSHandle OpenThroughC(const std::string& key) {
    NS_TermNameService(&cHandle);
    const std::u16string wide(key.begin(), key.end());
    NS_InitNameService(CORBA::ORB::_duplicate(nstest::TestOrb()), &cHandle, wide.c_str(), false);
    return cHandle;
  }

  const Path context{"Layer.Errors"};
  const Path bound{"Bound", "svc"};
  const std::string unreachableKey =
      "iiop://127.0.0.1:" + std::to_string(nstest::FreeLoopbackPort()) + "/NameService";
  Session unreachable;
  Session closed;
  // A reference whose server refuses connections.
  CORBA::Object_var deadObject =
      nstest::TestOrb()->string_to_object("corbaloc:iiop:1.2@127.0.0.1:1/x");
  NSHandle cHandle = nullptr;
};

struct Case {
  const char* name;
  std::error_code expected;
  // Makes the failing call, through the error_code overload when given an
  // error_code, else through the throwing one.
  std::function<void(Errors&, std::error_code*)> run;
  // Right after the call: the handle whose error record holds the library's
  // text of the failure; null for a failure the layer found itself.
  std::function<NSHandle(Errors&)> record;
  // What the exception's text starts with: the operation and its path.
  const char* operation = "";
};

NSHandle Connected(Errors& f) { return f.session.native_handle(); }
NSHandle Unreachable(Errors& f) { return f.unreachable.native_handle(); }
NSHandle NoRecord(Errors&) { return nullptr; }

// A path of `units` UTF-16 units: `units` ASCII letters.
std::string Letters(size_t units) { return std::string(units, 'a'); }
// 2 UTF-16 units (4 UTF-8 bytes) per character.
std::string Emoji(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += "\xF0\x9F\x98\x80";
  return text;
}

const Case kCases[] = {
    {"duplicate", NS_ERR_ALREADY_BOUND,
     [](Errors& f, std::error_code* ec) {
       CORBA::Object_var object = nstest::IdleObject();
       Call(ec, [&](auto&... e) { f.session.register_object(f.context, f.bound, object, e...); });
     },
     Connected, "register Layer.Errors.Bound (kind svc): "},
    {"not found", NS_ERR_NOT_FOUND,
     [](Errors& f, std::error_code* ec) {
       Call(ec, [&](auto&... e) { f.session.unregister(f.context, "No.Such", e...); });
     },
     Connected, "unregister Layer.Errors.No.Such: "},
    {"id one unit too long", std::make_error_code(std::errc::filename_too_long),
     [](Errors&, std::error_code* ec) {
       Call(ec, [&](auto&... e) { Path(Letters(Path::max_id_length + 1), "", e...); });
     },
     NoRecord},
    {"kind one unit too long", std::make_error_code(std::errc::filename_too_long),
     [](Errors&, std::error_code* ec) {
       Call(ec, [&](auto&... e) { Path("a", Letters(Path::max_kind_length + 1), e...); });
     },
     NoRecord},
    {"id too long in UTF-16 units, not in characters",
     std::make_error_code(std::errc::filename_too_long),
     [](Errors&, std::error_code* ec) {
       Call(ec, [&](auto&... e) { Path(Emoji((Path::max_id_length + 1) / 2), "", e...); });
     },
     NoRecord},
    {"unreachable server", NS_ERR_SYSTEM_EXCEPTION,
     [](Errors& f, std::error_code* ec) {
       Call(ec, [&](auto&... e) {
         nsclient::Session(nstest::TestOrb(), f.unreachableKey, false, e...);
       });
     },
     // The same call through the C interface, for the library's text.
     [](Errors& f) { return f.OpenThroughC(f.unreachableKey); }, "connect to iiop://127.0.0.1:"},
    {"search on an unreachable server", NS_ERR_SYSTEM_EXCEPTION,
     [](Errors& f, std::error_code* ec) {
       Call(ec, [&](auto&... e) { f.unreachable.find("", {"%", "%"}, e...); });
     },
     Unreachable, "find % (kind %): "},
    // The object's server is asked whether the object is a context; its
    // CORBA exception becomes an error of the layer.
    {"reregister of an object whose server is unreachable", NS_ERR_SYSTEM_EXCEPTION,
     [](Errors& f, std::error_code* ec) {
       Call(ec, [&](auto&... e) { f.session.reregister(f.context, f.bound, f.deadObject, e...); });
     },
     NoRecord},
    {"closed session", NS_ERR_NOT_CONNECTED,
     [](Errors& f, std::error_code* ec) {
       Call(ec, [&](auto&... e) { f.closed.unregister(f.context, f.bound, e...); });
     },
     NoRecord},
};

TEST_F(Errors, EachWithErrorCodeAndWithException) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    c.run(*this, &ec);
    EXPECT_EQ(ec, c.expected);
    if (const NSHandle handle = c.record(*this)) {
      const layertest::Record record = LastRecord(handle);
      EXPECT_EQ(record.code, static_cast<uint32_t>(ec.value()));
      EXPECT_STREQ(ec.category().name(), "nsclient");
      EXPECT_EQ(ec.message(), layertest::Utf8(NS_ErrorText(record.code)));
      EXPECT_EQ(record.text.rfind(ec.message(), 0), 0u) << record.text;
    }

    try {
      c.run(*this, nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const nsclient::error& e) {
      EXPECT_EQ(e.code(), c.expected);
      EXPECT_STRNE(e.what(), "");
      if (const NSHandle handle = c.record(*this)) {
        const std::string what = e.what();
        EXPECT_EQ(what.rfind(c.operation, 0), 0u) << what;
        const std::string text = LastRecord(handle).text;
        ASSERT_GE(what.size(), text.size());
        EXPECT_EQ(what.substr(what.size() - text.size()), text) << what;
      }
    }
  }
}

// A path at the record sizes fits; its record is terminated.
TEST(PathRecord, FitsAtTheLimits) {
  const Path longest(Letters(Path::max_id_length), Letters(Path::max_kind_length));
  const NCKey record = longest.record();
  EXPECT_EQ(record.id[Path::max_id_length - 1], u'a');
  EXPECT_EQ(record.id[Path::max_id_length], 0);
  EXPECT_EQ(record.kind[Path::max_kind_length], 0);
  EXPECT_EQ(Path::from_record(record), longest);
  // Characters outside the basic plane count two units each.
  EXPECT_EQ(Path(Emoji(Path::max_id_length / 2)).id().size(), Path::max_id_length - 1);
}

TEST(PathRecord, TextThatNoRecordHolds) {
  const struct {
    const char* name;
    std::function<void(std::error_code&)> build;
    std::errc expected;
  } cases[] = {
      {"malformed UTF-8", [](std::error_code& ec) { Path("a\xC3", "", ec); },
       std::errc::illegal_byte_sequence},
      {"zero unit", [](std::error_code& ec) { Path(std::u16string(u"a\0b", 3), u"", ec); },
       std::errc::invalid_argument},
      {"unpaired surrogate", [](std::error_code& ec) { Path(std::u16string(1, 0xD800), u"", ec); },
       std::errc::illegal_byte_sequence},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    c.build(ec);
    EXPECT_EQ(ec, c.expected);
  }
}

}  // namespace

// message() is the code's standard text: the same before any call failed
// and after calls failed with texts of their own.
TEST_F(Errors, StandardTextsDoNotDependOnEarlierCalls) {
  const struct {
    NSErrorCode code;
    const char* text;
  } cases[] = {
      {NS_ERR_ALREADY_BOUND, "The name is already bound."},
      {NS_ERR_NOT_FOUND, "The name was not found."},
      {NS_ERR_SYSTEM_EXCEPTION, "A CORBA system exception occurred."},
      {NS_ERR_NOT_CONNECTED, "The root context of the name service is invalid."},
      {NS_ERR_INVALID_ARGUMENT, "An argument is out of its range."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(make_error_code(c.code).message(), c.text);
  }
  std::error_code ec;
  unreachable.find("", {"%", "%"}, ec);
  session.unregister(context, "No.Such", ec);
  for (const auto& c : cases) EXPECT_EQ(make_error_code(c.code).message(), c.text);
  EXPECT_EQ(std::error_code(12345, nsclient::category()).message(), "unknown error code");
  EXPECT_EQ(layertest::Utf8(NS_ErrorText(12345)), "unknown error code");
}

namespace {

// Nothing found has one face: an empty vector, also when the pattern's
// fixed part is not bound; only a context that is not there is an error,
// and its text names it.
TEST_F(Errors, NothingFoundIsEmptyAndAMissingContextIsAnError) {
  std::error_code ec;
  EXPECT_TRUE(session.find(context, {"Nope.%", "%"}, ec).empty());
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_TRUE(session.find(Path(), {"Layer.Nope.%", "%"}, ec).empty());
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_TRUE(session.find(context, {"Zz%", "%"}, ec).empty());
  EXPECT_FALSE(ec) << ec.message();
  try {
    session.find(Path("Layer.Missing"), {"%", "%"});
    ADD_FAILURE() << "no exception";
  } catch (const nsclient::error& e) {
    EXPECT_EQ(e.code(), make_error_code(NS_ERR_NOT_FOUND));
    EXPECT_NE(std::string(e.what()).find("the context Layer.Missing is not bound"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
