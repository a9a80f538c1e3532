// nsserver's contexts as CosNaming::NamingContextExt: every context is one
// while its references keep the rename extension's repository id,
// corbaname URLs resolve through resolve_str, and stringified names and
// URLs read and write exactly as omniNames' do.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "nsext.hh"
#include "nstest/harness.h"

namespace {

using CosNaming::NamingContextExt;
using CosNaming::NamingContextExt_ptr;
using CosNaming::NamingContextExt_var;

// The repository id in a reference's IOR (its type id).
std::string TypeId(CORBA::Object_ptr obj) {
  // The stringified reference is "IOR:" followed by two hex digits per byte of a CDR
  // encapsulation; the loop turns them back into bytes and ignores an odd trailing digit.
  CORBA::String_var ior = nstest::TestOrb()->object_to_string(obj);
  const std::string hex = ior.in() + 4;  // after "IOR:"
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  // Byte-order octet, padding to 4, the string's length, then the string.
  const bool little = bytes[0] != 0;
  // Assembles the 4-byte length in the byte order the first octet names: bytes 05 00 00 00 give 5
  // when little-endian, and 00 00 00 05 give 5 when big-endian.
  uint32_t length = 0;
  for (int k = 0; k < 4; ++k) {
    const auto b = static_cast<unsigned char>(bytes[4 + k]);
    length |= little ? b << (8 * k) : b << (8 * (3 - k));
  }
  // A CDR string's length counts its terminating NUL, so a length of 5 yields the 4 characters
  // from offset 8, and a length of 0 yields an empty string.
  return bytes.substr(8, length ? length - 1 : 0);
}

// Records a failure on a nil narrow but still returns the result; _retn hands ownership of the
// reference to the caller.
NamingContextExt_ptr Ext(CORBA::Object_ptr obj) {
  NamingContextExt_var ext = NamingContextExt::_narrow(obj);
  EXPECT_FALSE(CORBA::is_nil(ext));
  return ext._retn();
}

TEST(NamingContextExt, EveryContextIsOneAndKeepsTheRenameExtensionsIds) {
  nstest::NsServer server;
  CosNaming::NamingContext_var corbalocRoot = server.Root();
  CosNaming::NamingContext_var sub = corbalocRoot->bind_new_context(nstest::ParseName("a"));
  CosNaming::NamingContext_var unbound = corbalocRoot->new_context();
  // Binding the root under "self" and resolving it gives the server's own reference to the root,
  // not the one the test's ORB built from the corbaloc URL.
  corbalocRoot->bind_context(nstest::ParseName("self"), corbalocRoot);
  CORBA::Object_var fullRoot = corbalocRoot->resolve(nstest::ParseName("self"));
  // TEV is a context the server binds itself, so it is made by neither this test nor a client.
  CORBA::Object_var factoryEntries = corbalocRoot->resolve(nstest::ParseName("TEV"));

  const struct {
    const char* what;
    CORBA::Object_ptr context;
  } contexts[] = {{"root by corbaloc", corbalocRoot},
                  {"root by its reference", fullRoot},
                  {"bound context", sub},
                  {"unbound context", unbound},
                  {"context made by the server", factoryEntries}};
  for (const auto& c : contexts) {
    SCOPED_TRACE(c.what);
    // Every context must answer _is_a for all four repository ids, and the negative check below
    // shows _is_a does not simply return true.
    for (const char* id :
         {NamingContextExt::_PD_repoId, CosNaming::ExtNamingContext_1_1::_PD_repoId,
          CosNaming::ExtNamingContext::_PD_repoId, CosNaming::NamingContext::_PD_repoId})
      EXPECT_TRUE(c.context->_is_a(id)) << id;
    EXPECT_FALSE(c.context->_is_a(CosNaming::BindingIterator::_PD_repoId));
    // References the server makes name the rename extension, as before.
    if (c.context != corbalocRoot.in()) {
      EXPECT_EQ(TypeId(c.context), CosNaming::ExtNamingContext_1_1::_PD_repoId);
    }
    // Both extensions answer on the same context.
    NamingContextExt_var ext = Ext(c.context);
    // Only NamingContextExt has to_string, so this shows the extension is served, not merely
    // claimed by _is_a.
    CORBA::String_var text = ext->to_string(nstest::ParseName("x.k"));
    EXPECT_STREQ(text.in(), "x.k");
    CosNaming::ExtNamingContext_1_1_var renaming =
        CosNaming::ExtNamingContext_1_1::_narrow(c.context);
    ASSERT_FALSE(CORBA::is_nil(renaming));
    // Calling list_detailed shows the rename extension also answers on this context; its result is
    // not checked.
    CosNaming::ExtNamingContext_1_1::DetailedBindingList_var listed = renaming->list_detailed();
  }
}

// Resolves a corbaname URL the way a client that uses NamingContextExt
// does: the URL without its "#name" part gives the naming context, which
// is narrowed to NamingContextExt (the server answers _is_a) and asked to
// resolve_str the name with its %xx escapes decoded.
CORBA::Object_ptr ResolveWithResolveStr(const std::string& url) {
  // Without a '#', find gives npos, so the whole URL names the context and the name is empty.
  const size_t hash = url.find('#');
  CORBA::Object_var context = nstest::TestOrb()->string_to_object(url.substr(0, hash).c_str());
  NamingContextExt_var ext = NamingContextExt::_narrow(context);
  if (CORBA::is_nil(ext)) throw std::runtime_error("no NamingContextExt at " + url);
  std::string name;
  const std::string escaped = hash == std::string::npos ? "" : url.substr(hash + 1);
  for (size_t i = 0; i < escaped.size(); ++i) {
    // A '%' with two more characters after it is decoded, so "x%2Fy" becomes "x/y"; a '%' among
    // the last two characters is copied as it is.
    if (escaped[i] == '%' && i + 2 < escaped.size()) {
      name += static_cast<char>(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      name += escaped[i];
    }
  }
  return ext->resolve_str(name.c_str());
}

TEST(NamingContextExt, CorbanameUrlsResolveThroughResolveStr) {
  nstest::NsServer server;
  CosNaming::NamingContext_var root = server.Root();
  CORBA::Object_var object = nstest::IdleObject();
  // The ":host:port" form serves both as the first URL's address and as to_url's address argument.
  const std::string address = ":127.0.0.1:" + std::to_string(server.port());
  NamingContextExt_var ext = Ext(root);

  CosNaming::Name escaped;  // "x/y" of kind "k.z" in context "a\b"
  escaped.length(2);
  escaped[0].id = "a\\b";
  escaped[0].kind = "";
  escaped[1].id = "x/y";
  escaped[1].kind = "k.z";
  root->bind(nstest::ParseName("a/b.k"), object);
  root->bind(escaped, object);
  CORBA::String_var escapedText = ext->to_string(escaped);
  // The C literal is the text a\\b/x\/y.k\.z: backslash, slash and dot inside an id or kind are
  // each escaped with a backslash.
  EXPECT_STREQ(escapedText.in(), "a\\\\b/x\\/y.k\\.z");
  // to_url percent-escapes the stringified name, giving the third URL.
  CORBA::String_var escapedUrl = ext->to_url(address.c_str(), escapedText);

  // The same binding reached by the short address, by a full iiop address with version and the
  // NameService key, and by the server's own to_url output.
  const std::vector<std::string> urls = {
      "corbaname:" + address + "#a/b.k",
      "corbaname:iiop:1.2@127.0.0.1:" + std::to_string(server.port()) + "/NameService#a/b.k",
      escapedUrl.in()};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    CORBA::Object_var found = ResolveWithResolveStr(url);
    EXPECT_TRUE(found->_is_equivalent(object));
    // omniORB's own corbaname resolution agrees.
    CORBA::Object_var byOmniOrb = nstest::TestOrb()->string_to_object(url.c_str());
    EXPECT_TRUE(byOmniOrb->_is_equivalent(object));
  }

  // A context's name resolves to the context; what is not bound is NotFound
  // with the rest of the name, a malformed name InvalidName.
  CORBA::Object_var a = ResolveWithResolveStr("corbaname:" + address + "#a");
  EXPECT_TRUE(a->_is_a(NamingContextExt::_PD_repoId));
  try {
    // "a" exists and "nothing" does not, so the rest of name starts at the first missing
    // component.
    CORBA::Object_var missing = ext->resolve_str("a/nothing/deeper");
    ADD_FAILURE() << "resolved a missing name";
  } catch (const CosNaming::NamingContext::NotFound& e) {
    EXPECT_EQ(nstest::NameText(e.rest_of_name), "nothing/deeper");
  }
  // The empty component between the two slashes makes the whole name invalid.
  EXPECT_THROW(CORBA::Object_var o = ext->resolve_str("a//b.k"),
               CosNaming::NamingContext::InvalidName);
}

// What a server made of one operation, as comparable text.
template <typename Op>
std::string Outcome(Op op) {
  // Exceptions other than these three propagate and fail the test; a system exception becomes its
  // name, such as "BAD_PARAM".
  try {
    return op();
  } catch (const CosNaming::NamingContext::InvalidName&) {
    return "InvalidName";
  } catch (const NamingContextExt::InvalidAddress&) {
    return "InvalidAddress";
  } catch (const CORBA::SystemException& e) {
    return e._name();
  }
}

// Brackets make empty ids and kinds visible: "a.b" gives "[a|b]" and "." gives "[|]".
std::string Components(const CosNaming::Name& name) {
  std::string text;
  for (CORBA::ULong i = 0; i < name.length(); ++i)
    text += "[" + std::string(name[i].id.in()) + "|" + name[i].kind.in() + "]";
  return text;
}

class BothServers : public ::testing::Test {
 protected:
  // The Object_var temporary releases Root's reference once Ext has narrowed it; the caller owns
  // the returned pointer.
  NamingContextExt_ptr OmniNamesRoot() { return Ext(CORBA::Object_var(omni.Root())); }
  NamingContextExt_ptr NsServerRoot() { return Ext(CORBA::Object_var(ns.Root())); }

  nstest::OmniNames omni;
  nstest::NsServer ns;
};

TEST_F(BothServers, StringifiedNamesRoundTripAsOmniNamesReadsThem) {
  // Each text: its components, or the exception, and the text written back.
  const struct {
    const char* text;
    const char* components;
  } cases[] = {
      {"a", "[a|]"},
      {"a.b", "[a|b]"},
      {"a/b.k", "[a|][b|k]"},
      {"a\\/b", "[a/b|]"},
      {"a\\.b.c", "[a.b|c]"},
      {"a\\\\b", "[a\\b|]"},
      {"\\.", "[.|]"},
      {".\\.", "[|.]"},
      {".", "[|]"},
      {".k", "[|k]"},
      {"a/./b", "[a|][|][b|]"},
      {"a.b/.c", "[a|b][|c]"},
      {"x\\/y.k\\.z/q\\\\", "[x/y|k.z][q\\|]"},
      {"", "InvalidName"},
      {"..", "InvalidName"},
      {"a.", "InvalidName"},
      {"a..", "InvalidName"},
      {"a.b.c", "InvalidName"},
      {"...", "InvalidName"},
      {"/a", "InvalidName"},
      {"a/", "InvalidName"},
      {"a//b", "InvalidName"},
      {"\\a", "InvalidName"},
      {"a\\", "InvalidName"},
      {"a\\x", "InvalidName"},
  };
  // Both roots are narrowed once and used for every case.
  NamingContextExt_var omniRoot = OmniNamesRoot(), nsRoot = NsServerRoot();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    std::string written[2];
    // s = 0 asks omniNames and s = 1 nsserver, so the failure message names the server that
    // disagreed.
    for (int s = 0; s < 2; ++s) {
      NamingContextExt_ptr server = s == 0 ? omniRoot.in() : nsRoot.in();
      // When to_name throws, written[s] stays empty for both servers, so the comparison below
      // still holds for invalid texts.
      const std::string parsed = Outcome([&] {
        CosNaming::Name_var name = server->to_name(c.text);
        CORBA::String_var back = server->to_string(name.in());
        written[s] = back.in();
        return Components(name.in());
      });
      EXPECT_EQ(parsed, c.components) << (s == 0 ? "omniNames" : "nsserver");
    }
    // Both servers must write the same text back, and for a valid text it must equal the input,
    // e.g. a\/b parses to "[a/b|]" and is written as a\/b again.
    EXPECT_EQ(written[1], written[0]);
    if (std::string(c.components) != "InvalidName") {
      EXPECT_EQ(written[1], c.text);
    }
  }
}

TEST_F(BothServers, NamesAndUrlsAreWrittenAsOmniNamesWritesThem) {
  NamingContextExt_var omniRoot = OmniNamesRoot(), nsRoot = NsServerRoot();
  // Only agreement between the servers is checked, so components that are hard to write, and the
  // empty name, may end in an exception as long as both raise the same one.
  const std::vector<std::vector<std::pair<const char*, const char*>>> names = {
      {{"", ""}},
      {{"a", ""}},
      {{"", "k"}},
      {{"a.b", "c/d"}},
      {{"x\\", "y"}},
      {{"a", "b"}, {"", ""}, {".", "/"}},
      {},  // the empty name
  };
  for (const auto& components : names) {
    CosNaming::Name name;
    name.length(static_cast<CORBA::ULong>(components.size()));
    for (CORBA::ULong i = 0; i < name.length(); ++i) {
      name[i].id = components[i].first;
      name[i].kind = components[i].second;
    }
    SCOPED_TRACE(Components(name));
    const auto write = [&](NamingContextExt_ptr server) {
      return Outcome([&] { return std::string(CORBA::String_var(server->to_string(name)).in()); });
    };
    EXPECT_EQ(write(nsRoot), write(omniRoot));
  }

  // Valid and malformed addresses and names; each must give the same URL or the same exception
  // name from both servers.
  const std::pair<const char*, const char*> urls[] = {
      {":myhost", "a b/c%d"},
      {"iiop:1.2@h:1", "x"},
      {":h", "a-_.!~*'()x;,:@&=+$"},
      {":h", "#?[]\"<>`{}|^ \t"},
      {":h", "a\\/b.c\\.d"},
      {":h", ""},
      {":h:99,iiop:g", "x"},
      {":h:99/key", "x"},
      {":[::1]:5", "x"},
      {"rir:", "a"},
      {":", "x"},
      {":h", "a//b"},
      {":h", "a.b.c"},
      {"127.0.0.1:2809", "a"},
      {"", "a"},
      {"bad addr", "a"},
      {"iiop:1.2@", "x"},
      {":h:abc", "x"},
      {":h:70000", "x"},
      {"uiop:/tmp/x", "x"},
  };
  for (const auto& u : urls) {
    SCOPED_TRACE(std::string(u.first) + " # " + u.second);
    const auto write = [&](NamingContextExt_ptr server) {
      return Outcome(
          [&] { return std::string(CORBA::String_var(server->to_url(u.first, u.second)).in()); });
    };
    EXPECT_EQ(write(nsRoot), write(omniRoot));
  }
}

}  // namespace
