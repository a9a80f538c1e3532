// Every operation of the C++ layer as it succeeds, against nsserver: what it
// leaves in the name server is read back through the layer's own search.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "layer_support.h"

namespace {

using layertest::OnNsServer;
using nsclient::Match;
using nsclient::Path;

// The path of an object registered as `name` (relative to its context) as
// a "%" search below that context reports it: name, process id, node id.
std::string ObjectPath(const std::string& name) {
  return name + "." + std::to_string(getpid()) + ".emptynodeid";
}

// The paths found, in order.
std::vector<std::string> Ids(const std::vector<Match>& found) {
  std::vector<std::string> ids;
  for (const Match& match : found) ids.push_back(match.path.id_utf8());
  std::sort(ids.begin(), ids.end());
  return ids;
}

struct RoundTrip : OnNsServer {
  void SetUp() override {
    unsetenv("QVNNODEAUTHID");
    ASSERT_TRUE(session.is_open());
  }
  const Path context{"Layer.Trip"};
  const Path everything{"%", "%"};
};

TEST_F(RoundTrip, RegisterFindReregisterRenameUnregister) {
  CORBA::Object_var first = nstest::IdleObject(), second = nstest::IdleObject();
  const Path alpha("Alpha", "svc");
  session.register_object(context, alpha, first);
  std::vector<Match> found = session.find(context, everything);
  ASSERT_EQ(Ids(found), std::vector<std::string>{ObjectPath("Alpha")});
  EXPECT_FALSE(found[0].is_context);
  EXPECT_TRUE(found[0].object->_is_equivalent(first));

  // An exact pattern gives the pattern's own path and kind.
  found = session.find(context, alpha);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, alpha);

  session.reregister(context, alpha, second);
  found = session.find(context, everything);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(found[0].object->_is_equivalent(second));

  const Path beta("Beta", "svc");
  session.rename(context, alpha, beta);
  EXPECT_EQ(Ids(session.find(context, everything)), std::vector<std::string>{ObjectPath("Beta")});

  session.unregister(context, beta);
  EXPECT_TRUE(session.find(context, everything).empty());
}

// A "." inside a name travels escaped and stays one name; UTF-8 text comes
// back as it went.
TEST_F(RoundTrip, EscapedAndUtf8Names) {
  CORBA::Object_var object = nstest::IdleObject();
  const Path escaped(Path::escape(std::string("v1.2")), "svc");
  EXPECT_EQ(escaped.id_utf8(), "v1\\.2");
  const Path utf8("Drücker€😀", "svc");  // 2, 3 and 4 bytes in UTF-8
  session.register_object(context, escaped, object);
  session.register_object(context, utf8, object);
  EXPECT_EQ(Ids(session.find(context, everything)),
            (std::vector<std::string>{ObjectPath(utf8.id_utf8()), ObjectPath("v1\\.2")}));
  session.unregister(context, escaped);
  session.unregister(context, utf8);
}

TEST_F(RoundTrip, CheckServerAndCluster) {
  CORBA::Object_var live = nstest::IdleObject();
  EXPECT_TRUE(session.check(live));
  // The server answers for a reference it does not know: no such object.
  CORBA::Object_var missing = nstest::TestOrb()->string_to_object(
      ("corbaloc:iiop:1.2@127.0.0.1:" + std::to_string(server.port()) + "/NoSuchObject").c_str());
  EXPECT_FALSE(session.check(missing));
  EXPECT_FALSE(session.check(CORBA::Object::_nil()));

  EXPECT_EQ(session.server(), layertest::ServerKey(server));
  EXPECT_EQ(session.cluster(), std::string("@") + layertest::kCluster);
}

// A server restarted empty loses the registrations; reregister_all makes
// them again and unregister_all withdraws them.
TEST_F(RoundTrip, ReconnectReregisterAllUnregisterAll) {
  CORBA::Object_var a = nstest::IdleObject(), b = nstest::IdleObject();
  session.register_object(context, "A", a);
  session.register_object(context, "B", b);
  server.Restart();
  session.reconnect();
  std::error_code ec;
  EXPECT_TRUE(session.find(context, everything, ec).empty());
  EXPECT_EQ(ec, NS_ERR_NOT_FOUND);  // the context is gone too

  session.reregister_all();
  EXPECT_EQ(Ids(session.find(context, everything)),
            (std::vector<std::string>{ObjectPath("A"), ObjectPath("B")}));

  session.unregister_all();
  EXPECT_TRUE(session.find(context, everything).empty());
}

TEST_F(RoundTrip, MovedSessionKeepsItsHandle) {
  const NSHandle handle = session.native_handle();
  nsclient::Session moved(std::move(session));
  EXPECT_FALSE(session.is_open());
  EXPECT_EQ(moved.native_handle(), handle);
  CORBA::Object_var object = nstest::IdleObject();
  moved.register_object(context, "Moved", object);
  EXPECT_EQ(moved.find(context, everything).size(), 1u);
  moved.close();
  EXPECT_FALSE(moved.is_open());
}

}  // namespace
