// What a program sees of its handle besides the calls' results: the events
// of a server killed and restarted, the connection state, the standard
// texts of the codes, the exact lookup and the listing of a context, on
// nsserver and omniNames.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "api_support.h"

namespace {

using namespace apitest;
using nstest::WaitFor;
using std::chrono::milliseconds;

constexpr int kCallTimeoutMs = 2000;
// A restore takes the reconnect (the backoff up to the probe interval and
// one call timeout while the server is not back) and the replay's calls;
// with room for a loaded machine.
constexpr milliseconds kRestoreDeadline(6 * kCallTimeoutMs);

std::string Utf8(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

// The events of one handle as the callback saw them, and what the callback
// could do with the library while it ran.
struct Recorder {
  struct Seen {
    uint32_t type;
    uint32_t code;
    uint32_t count;
    double sinceLoss;
    double sinceBack;
    std::string server;
    int resolvedInCallback = -1;
  };
  std::mutex mutex;
  std::vector<Seen> events;
  NCKey context = Key("Surface"), name = Key("Alpha", "svc");

  static void Callback(NSHandle handle, const NSEvent* event, void* context) {
    auto* self = static_cast<Recorder*>(context);
    Seen seen{event->type,      event->code,      event->count,
              event->sinceLoss, event->sinceBack, Utf8(event->server)};
    if (event->type == NS_EVENT_RESTORED) {
      // Never under the handle's lock: the library may be called here.
      CORBA::Object_ptr found = CORBA::Object::_nil();
      seen.resolvedInCallback = NS_ResolveName(handle, &self->context, &self->name, &found);
      CORBA::release(found);
    }
    std::lock_guard<std::mutex> lock(self->mutex);
    self->events.push_back(seen);
  }
  std::vector<Seen> Snapshot() {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
  bool Has(uint32_t type) {
    const std::vector<Seen> now = Snapshot();
    return std::any_of(now.begin(), now.end(), [&](const Seen& s) { return s.type == type; });
  }
};

bool Connected(NSHandle handle) {
  NSConnectionState state{};
  state.size = sizeof state;
  return NS_GetConnectionState(handle, &state) == 1 && state.connected == 1;
}

NSOptions FastOptions(Recorder& recorder) {
  NSOptions options;
  NS_InitOptions(&options);
  options.callTimeoutMs = kCallTimeoutMs;
  options.probeIntervalMs = 100;
  options.checkIntervalMs = 600000;
  options.eventCallback = &Recorder::Callback;
  options.eventContext = &recorder;
  return options;
}

TEST(Events, AKilledAndRestartedServerIsLostReconnectedAndRestored) {
  nstest::NsServer server;
  Recorder recorder;
  const NSOptions options = FastOptions(recorder);
  NSHandle handle = nullptr;
  ASSERT_EQ(NS_InitNameServiceWithOptions(OrbRef(), &handle, IorKey(server).c_str(), &options), 1);
  // Set before the first connection: its event is delivered too.
  ASSERT_TRUE(recorder.Has(NS_EVENT_CONNECTED));
  EXPECT_TRUE(Connected(handle));
  NCKey other = Key("Beta", "svc"), third = Key("Gamma");
  ASSERT_EQ(NS_Register(handle, &recorder.context, &recorder.name, LiveObject()), 1);
  ASSERT_EQ(NS_Register(handle, &recorder.context, &other, LiveObject()), 1);
  ASSERT_EQ(NS_Register(handle, &recorder.context, &third, CORBA::Object::_nil()), 1);

  server.Kill();
  // The probe finds the server gone; the state says so without a call.
  ASSERT_TRUE(WaitFor([&] { return !Connected(handle); }, kRestoreDeadline));
  server.Start();
  ASSERT_TRUE(WaitFor([&] { return recorder.Has(NS_EVENT_RESTORED); }, kRestoreDeadline));
  EXPECT_TRUE(Connected(handle));

  const std::vector<Recorder::Seen> seen = recorder.Snapshot();
  std::vector<uint32_t> types;
  for (const Recorder::Seen& s : seen) types.push_back(s.type);
  const std::vector<uint32_t> expected = {NS_EVENT_CONNECTED, NS_EVENT_LOST, NS_EVENT_CONNECTED,
                                          NS_EVENT_RESTORED};
  EXPECT_EQ(types, expected);
  const Recorder::Seen& lost = seen[1];
  EXPECT_TRUE(lost.code == NS_ERR_COMM_FAILURE || lost.code == NS_ERR_SYSTEM_EXCEPTION ||
              lost.code == NS_ERR_NOT_CONNECTED)
      << lost.code;
  const Recorder::Seen& restored = seen.back();
  EXPECT_EQ(restored.count, 3u);
  EXPECT_GE(restored.sinceLoss, restored.sinceBack);
  EXPECT_GE(restored.sinceBack, 0.0);
  EXPECT_EQ(restored.resolvedInCallback, 1);
  EXPECT_EQ(NS_TermNameService(&handle), 1);
  // No callback after Term: the count stays.
  EXPECT_EQ(recorder.Snapshot().size(), seen.size());
}

TEST(Events, InvalidOptionsCreateNoHandle) {
  nstest::NsServer server;
  NSOptions options;
  NS_InitOptions(&options);
  options.probeIntervalMs = -7;
  NSHandle handle = reinterpret_cast<NSHandle>(1);
  EXPECT_EQ(NS_InitNameServiceWithOptions(OrbRef(), &handle, IorKey(server).c_str(), &options), 0);
  EXPECT_EQ(handle, nullptr);
  // Null options: everything from the environment.
  ASSERT_EQ(NS_InitNameServiceWithOptions(OrbRef(), &handle, IorKey(server).c_str(), nullptr), 1);
  EXPECT_TRUE(Connected(handle));
  EXPECT_EQ(NS_SetEventCallback(handle, nullptr, nullptr), 1);
  NS_TermNameService(&handle);
  EXPECT_FALSE(Connected(handle));
}

TEST(ErrorTexts, StandardTextsAreStable) {
  EXPECT_EQ(Utf8(NS_ErrorText(NS_ERR_NOT_FOUND)), "The name was not found.");
  EXPECT_EQ(NS_ErrorText(NS_ERR_NOT_FOUND), NS_ErrorText(NS_ERR_NOT_FOUND));
  EXPECT_EQ(Utf8(NS_ErrorText(9999)), "unknown error code");
}

// Exact lookup and listing behave the same on both servers. An object
// registered at Look.Thing is bound at Look.Thing.<pid>.emptynodeid.
template <class Server>
void ResolveAndList() {
  Server server;
  Handle handle(IorKey(server));
  ASSERT_EQ(handle.initResult(), 1);
  NCKey context = Key("Look"), thing = Key("Thing"), dotted = Key("v1\\.2"),
        directory = Key("Dir", "dir");
  ASSERT_EQ(NS_Register(handle, &context, &thing, LiveObject()), 1);
  ASSERT_EQ(NS_Register(handle, &context, &dotted, LiveObject()), 1);
  ASSERT_EQ(NS_Register(handle, &context, &directory, CORBA::Object::_nil()), 1);
  for (int i = 0; i < 12; ++i) {
    NCKey child = Key("Sub.c" + std::to_string(i));
    ASSERT_EQ(NS_Register(handle, &context, &child, CORBA::Object::_nil()), 1);
  }
  const std::string suffix = "." + Pid() + ".emptynodeid";

  // What is bound at the exact path: no search rules.
  CORBA::Object_ptr found = CORBA::Object::_nil();
  NCKey object = Key("Thing" + suffix);
  ASSERT_EQ(NS_ResolveName(handle, &context, &object, &found), 1);
  EXPECT_FALSE(CORBA::is_nil(found));
  EXPECT_FALSE(IsContext(found));
  CORBA::release(found);
  ASSERT_EQ(NS_ResolveName(handle, &context, &thing, &found), 1);
  EXPECT_TRUE(IsContext(found));
  CORBA::release(found);
  NCKey full = Key("Look.v1\\.2" + suffix);
  ASSERT_EQ(NS_ResolveName(handle, &EmptyKey(), &full, &found), 1);
  CORBA::release(found);
  ASSERT_EQ(NS_ResolveName(handle, &context, &directory, &found), 1);
  EXPECT_TRUE(IsContext(found));
  CORBA::release(found);
  NCKey wrongKind = Key("Dir", "other");
  EXPECT_EQ(NS_ResolveName(handle, &context, &wrongKind, &found), 0);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_NOT_FOUND);
  EXPECT_TRUE(CORBA::is_nil(found));
  EXPECT_EQ(NS_ResolveName(handle, &context, nullptr, &found), 0);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_INVALID_NAME);

  // Twelve contexts below Look.Sub: more than one batch.
  Naming_Context_Info* items = nullptr;
  uint32_t count = 0;
  NCKey sub = Key("Look.Sub");
  ASSERT_EQ(NS_ListContext(handle, &sub, &items, &count), 1);
  ASSERT_EQ(count, 12u);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_TRUE(items[i].isContext);
    EXPECT_TRUE(CORBA::is_nil(items[i].object));
    names.push_back(Ascii(items[i].id));
  }
  NS_Release(&items);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names.front(), "c0");
  const auto listing = [&](const NCKey& at) {
    std::vector<std::string> lines;
    EXPECT_EQ(NS_ListContext(handle, &at, &items, &count), 1);
    for (uint32_t i = 0; i < count; ++i)
      lines.push_back(Ascii(items[i].id) + "|" + Ascii(items[i].kind) + "|" +
                      (items[i].isContext ? "c" : "o"));
    NS_Release(&items);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  const std::vector<std::string> top = {"Dir|dir|c", "Sub||c", "Thing||c", "v1\\.2||c"};
  EXPECT_EQ(listing(context), top);
  NCKey process = Key("Look.Thing." + Pid());
  EXPECT_EQ(listing(process), std::vector<std::string>{"emptynodeid||o"});
  NCKey none = Key("Nope");
  EXPECT_EQ(NS_ListContext(handle, &none, &items, &count), 0);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_NOT_FOUND);
  EXPECT_EQ(items, nullptr);
  NCKey leaf = Key("Look.Thing" + suffix);
  EXPECT_EQ(NS_ListContext(handle, &leaf, &items, &count), 0);
  EXPECT_EQ(GetLastError(handle).code, NS_ERR_CANNOT_PROCEED);
}

TEST(Lookup, ResolveAndListOnNsServer) { ResolveAndList<nstest::NsServer>(); }
TEST(Lookup, ResolveAndListOnOmniNames) { ResolveAndList<nstest::OmniNames>(); }

}  // namespace
