// Naming paths: reading NCKey records, joining and cutting paths, the
// CosNaming conversion with the object-binding suffix, and result records.
#include "namepath.h"

#include <gtest/gtest.h>
#include <omniORB4/CORBA.h>

#include <memory>
#include <string>
#include <vector>

#include "nskey.h"
#include "nstest/orb.h"
#include "trace.h"

namespace {

// Failure messages print paths as UTF-8 through this helper.
std::string Utf8(const SWCharString& s) { return s.toUtf8(); }

// An id and kind as UTF-16 literals, for the table-driven cases below.
struct PathCase {
  const char16_t* id;
  const char16_t* kind;
};

// Expected CosNaming component.
struct Component {
  const char* id;
  const char* kind;
};

// The length is checked with ASSERT, so the loop never indexes `expected` past its end.
void ExpectName(const CosNaming::Name& name, const std::vector<Component>& expected) {
  ASSERT_EQ(name.length(), expected.size());
  for (CORBA::ULong i = 0; i < name.length(); ++i) {
    // The cast turns the CORBA string member into a plain char pointer, so EXPECT_STREQ compares
    // contents rather than pointers.
    EXPECT_STREQ(static_cast<const char*>(name[i].id), expected[i].id) << "component " << i;
    EXPECT_STREQ(static_cast<const char*>(name[i].kind), expected[i].kind) << "component " << i;
  }
}

// Collects every trace record while alive.
class TraceCapture {
 public:
  // Every record goes to m_records while the capture lives. The destructor installs an empty sink,
  // so later traces never write into a destroyed vector.
  TraceCapture() {
    SetTraceSink([this](const TraceRecord& r) { m_records.push_back(r); });
  }
  ~TraceCapture() { SetTraceSink(TraceSink()); }
  const std::vector<TraceRecord>& records() const { return m_records; }

 private:
  std::vector<TraceRecord> m_records;
};

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

}  // namespace

// --- NCKey records -------------------------------------------------------

TEST(NamePathFromKey, ReadsBothFieldsUpToTheirTerminator) {
  // Value-initialised so that every unset character is zero. That zero ends the id after
  // "Servers.Alpha" and the kind at kind[3].
  NCKey key{};
  const std::u16string id = u"Servers.Alpha";
  std::copy(id.begin(), id.end(), key.id);
  key.kind[0] = u's';
  key.kind[1] = u'v';
  key.kind[2] = u'c';
  // kind[3] is still zero, so reading stops at "svc" and never reaches the 'x'.
  key.kind[4] = u'x';  // after the terminator: ignored
  const NamePath path(&key);
  EXPECT_EQ(Utf8(path.id), "Servers.Alpha");
  EXPECT_EQ(Utf8(path.kind), "svc");
  // The id has one unescaped dot, so it holds two names.
  EXPECT_EQ(path.nameCount(), 2u);
}

TEST(NamePathFromKey, NullRecordIsTheEmptyPath) {
  const NamePath path(static_cast<const NCKey*>(nullptr));
  EXPECT_TRUE(path.isEmpty());
}

TEST(NamePathFromKey, UnterminatedFieldsStopAtTheirCapacity) {
  // On the heap so that reading past the kind field is caught by the
  // address sanitizer; an unterminated id must not run into the kind.
  auto key = std::make_unique<NCKey>();
  // Neither array holds a terminator. Each field is read to one less than its capacity, as if its
  // last slot belonged to the terminator, and never into the next field.
  std::fill(std::begin(key->id), std::end(key->id), u'i');
  std::fill(std::begin(key->kind), std::end(key->kind), u'k');
  const NamePath path(key.get());
  EXPECT_EQ(path.id.str(), Repeat(u'i', MAX_NCKEY_ID_LENGTH - 1));
  EXPECT_EQ(path.kind.str(), Repeat(u'k', MAX_NCKEY_KIND_LENGTH - 1));
}

// With the terminator in the final slot, the longest id and kind that fit are kept whole. These
// are the same lengths the unterminated case is cut to.
TEST(NamePathFromKey, FullLengthFieldsAreKept) {
  auto key = std::make_unique<NCKey>();
  std::fill(std::begin(key->id), std::end(key->id), u'i');
  std::fill(std::begin(key->kind), std::end(key->kind), u'k');
  key->id[MAX_NCKEY_ID_LENGTH - 1] = 0;
  key->kind[MAX_NCKEY_KIND_LENGTH - 1] = 0;
  const NamePath path(key.get());
  EXPECT_EQ(path.id.length(), size_t{MAX_NCKEY_ID_LENGTH - 1});
  EXPECT_EQ(path.kind.length(), size_t{MAX_NCKEY_KIND_LENGTH - 1});
}

// --- AppendPath ----------------------------------------------------------

TEST(AppendPath, JoinsWithOneDotAndTakesTheChildKind) {
  // The ids are joined with a dot only when both are non-empty. The child's kind always replaces
  // the path's, even when it is empty: the second row drops "old".
  struct Case {
    PathCase path, child, expected;
  } cases[] = {
      {{u"", u""}, {u"Alpha", u"svc"}, {u"Alpha", u"svc"}},
      {{u"Servers", u"old"}, {u"", u""}, {u"Servers", u""}},
      {{u"Servers", u""}, {u"", u"k"}, {u"Servers", u"k"}},
      {{u"", u""}, {u"", u""}, {u"", u""}},
      {{u"a.b", u"k1"}, {u"c.d", u"k2"}, {u"a.b.c.d", u"k2"}},
      {{u"a\\.x", u""}, {u"b", u"k"}, {u"a\\.x.b", u"k"}},
  };
  for (const Case& c : cases) {
    NamePath path(c.path.id, c.path.kind);
    AppendPath(path, NamePath(c.child.id, c.child.kind));
    EXPECT_EQ(path.id, SWCharString(c.expected.id)) << Utf8(c.path.id) << " + " << Utf8(c.child.id);
    EXPECT_EQ(path.kind, SWCharString(c.expected.kind))
        << Utf8(c.path.id) << " + " << Utf8(c.child.id);
  }
}

// Escaped dots and backslashes stay escaped when names are joined, so the joined id splits back
// into exactly the four names it was built from.
TEST(AppendPath, JoinedPathSplitsBackIntoItsNames) {
  NamePath path;
  const char16_t* names[] = {u"TEV", u"host\\.example", u"x\\\\y", u"last"};
  for (const char16_t* n : names) AppendPath(path, NamePath(n, u""));
  ASSERT_EQ(path.nameCount(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(GetComponent(path, i).id, SWCharString(names[i]));
}

// --- GetComponent, GetRemainder, GetComponentRange -----------------------

TEST(GetComponent, KindOnlyOnTheLastName) {
  // Names are split at unescaped dots, and the escape sequences stay in the returned name. Index 3
  // is past the last of three names, so it yields the empty path, and so does the wrapped index.
  const NamePath path(u"a.b\\.c.d", u"k");
  struct Case {
    size_t index;
    PathCase expected;
  } cases[] = {
      {0, {u"a", u""}},  {1, {u"b\\.c", u""}},  // escapes kept
      {2, {u"d", u"k"}}, {3, {u"", u""}},      {static_cast<size_t>(-1), {u"", u""}},
  };
  for (const Case& c : cases) {
    const NamePath got = GetComponent(path, c.index);
    EXPECT_EQ(got.id, SWCharString(c.expected.id)) << c.index;
    EXPECT_EQ(got.kind, SWCharString(c.expected.kind)) << c.index;
  }
  EXPECT_EQ(GetComponent(NamePath(u"only", u"k"), 0).kind, SWCharString(u"k"));
  // An empty id holds no names, so even index 0 yields the empty path and the kind is dropped.
  EXPECT_TRUE(GetComponent(NamePath(u"", u"k"), 0).isEmpty());
}

// Drops the first n names and keeps the kind while a name remains. For example, "a.b\\.c.d" from 1
// gives "b\\.c.d" because the escaped dot does not split. "a." from 1 gives an empty id that still
// carries k, since the trailing dot makes a second, empty name.
TEST(GetRemainder, TextFromTheStartOfNameN) {
  struct Case {
    PathCase path;
    size_t n;
    PathCase expected;
  } cases[] = {
      {{u"a.b\\.c.d", u"k"}, 0, {u"a.b\\.c.d", u"k"}},
      {{u"a.b\\.c.d", u"k"}, 1, {u"b\\.c.d", u"k"}},
      {{u"a.b\\.c.d", u"k"}, 2, {u"d", u"k"}},
      {{u"a.b\\.c.d", u"k"}, 3, {u"", u""}},
      {{u"one", u"k"}, 1, {u"", u""}},  // after the last name: the empty path
      {{u"", u"k"}, 0, {u"", u""}},
      {{u"", u""}, 1, {u"", u""}},
      {{u"a.", u"k"}, 1, {u"", u"k"}},  // a trailing dot leaves an empty last name
  };
  for (const Case& c : cases) {
    const NamePath got = GetRemainder(NamePath(c.path.id, c.path.kind), c.n);
    EXPECT_EQ(got.id, SWCharString(c.expected.id)) << Utf8(c.path.id) << " from " << c.n;
    EXPECT_EQ(got.kind, SWCharString(c.expected.kind)) << Utf8(c.path.id) << " from " << c.n;
  }
}

// The kind comes along only when the range ends at the last name. A count of zero or less gives
// the empty path. A range running past the end, such as (3, 2) on four names, is not clipped and
// also gives the empty path.
TEST(GetComponentRange, NamesStartToStartPlusCountMinusOne) {
  struct Case {
    PathCase path;
    size_t start;
    long count;
    PathCase expected;
  } cases[] = {
      {{u"a.b.c.d", u"k"}, 1, 2, {u"b.c", u""}},
      {{u"a.b.c.d", u"k"}, 2, 2, {u"c.d", u"k"}},
      {{u"a.b.c.d", u"k"}, 0, 4, {u"a.b.c.d", u"k"}},
      {{u"a.b.c.d", u"k"}, 1, 1, {u"b", u""}},
      {{u"a.b.c.d", u"k"}, 3, 1, {u"d", u"k"}},
      {{u"a.b.c.d", u"k"}, 0, 0, {u"", u""}},
      {{u"a.b.c.d", u"k"}, 0, -1, {u"", u""}},
      {{u"a.b.c.d", u"k"}, 3, 2, {u"", u""}},
      {{u"a.b.c.d", u"k"}, 4, 1, {u"", u""}},
      {{u"a.b.c.d", u"k"}, static_cast<size_t>(-1), 2, {u"", u""}},  // wraps around
      {{u"a\\.x.b.c\\\\", u"k"}, 0, 2, {u"a\\.x.b", u""}},
      {{u"a\\.x.b.c\\\\", u"k"}, 1, 2, {u"b.c\\\\", u"k"}},
      {{u"", u"k"}, 0, 1, {u"", u""}},
  };
  for (const Case& c : cases) {
    const NamePath got = GetComponentRange(NamePath(c.path.id, c.path.kind), c.start, c.count);
    EXPECT_EQ(got.id, SWCharString(c.expected.id))
        << Utf8(c.path.id) << " [" << c.start << ", +" << c.count << "]";
    EXPECT_EQ(got.kind, SWCharString(c.expected.kind))
        << Utf8(c.path.id) << " [" << c.start << ", +" << c.count << "]";
  }
}

// Both fields must match ignoring case, and this holds beyond ASCII (ü against Ü). An empty kind
// differs from "k".
TEST(KeysEqualNoCase, IdAndKindBothIgnoringCase) {
  struct Case {
    PathCase a, b;
    bool equal;
  } cases[] = {
      {{u"Servers.Alpha", u"Svc"}, {u"servers.ALPHA", u"sVC"}, true},
      {{u"Z\u00fcrich", u""}, {u"Z\u00dcRICH", u""}, true},
      {{u"a", u"k"}, {u"a", u""}, false},
      {{u"a", u""}, {u"b", u""}, false},
      {{u"", u""}, {u"", u""}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysEqualNoCase(NamePath(c.a.id, c.a.kind), NamePath(c.b.id, c.b.kind)), c.equal)
        << Utf8(c.a.id) << " / " << Utf8(c.b.id);
  }
}

// --- CosNaming conversion ------------------------------------------------

TEST(ToCosNamingName, OneComponentPerNameWithTheKindOnTheLast) {
  // 0xD800 is a high surrogate with no low one after it, and 0xDC00 is a low surrogate on its own,
  // so neither string is valid UTF-16.
  const char16_t badId[] = {u'a', 0xD800, u'b', 0};
  const char16_t badKind[] = {0xDC00, 0};
  struct Case {
    PathCase path;
    std::vector<Component> expected;
  } cases[] = {
      {{u"", u""}, {}},
      {{u"", u"k"}, {}},  // no names: the kind is dropped
      {{u"a.b.c", u"k"}, {{"a", ""}, {"b", ""}, {"c", "k"}}},
      {{u"Servers.Alpha", u"svc"}, {{"Servers", ""}, {"Alpha", "svc"}}},
      // Escapes belong to the path: the names on the wire are plain.
      {{u"b\\.c.d", u""}, {{"b.c", ""}, {"d", ""}}},
      {{u"x\\\\y.z", u""}, {{"x\\y", ""}, {"z", ""}}},
      {{u"Z\u00fcrich", u"\u00e9"}, {{"Z\xc3\xbcrich", "\xc3\xa9"}}},
      {{badId, u"k"}, {{"?", "k"}}},
      {{u"x.y", badKind}, {{"x", ""}, {"y", "?"}}},
  };
  // A path with no names gives an empty CosNaming name, whatever its kind. Escapes are removed on
  // conversion, so the literal "x\\\\y" becomes a single backslash on the wire. A field that
  // cannot be encoded becomes "?" as a whole.
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.path.id));
    CosNaming::Name name;
    ToCosNamingName(NamePath(c.path.id, c.path.kind), name);
    ExpectName(name, c.expected);
  }
}

// The suffix adds two components with empty kinds: the process id in decimal, shown in full even
// at 4294967295, and the node id. A node id that cannot be encoded becomes "?".
TEST(AppendObjectSuffix, AddsProcessIdAndNodeAuthId) {
  const char16_t badNode[] = {u'n', 0xD800, 0};
  struct Case {
    unsigned long pid;
    const char16_t* node;
    Component pidPart, nodePart;
  } cases[] = {
      {4242, u"emptynodeid", {"4242", ""}, {"emptynodeid", ""}},
      {0, u"node-7", {"0", ""}, {"node-7", ""}},
      {4294967295ul,
       u"N\u00f6de",
       {"4294967295", ""},
       {"N\xc3\xb6"
        "de",
        ""}},
      {17, badNode, {"17", ""}, {"?", ""}},
  };
  for (const Case& c : cases) {
    CosNaming::Name name;
    ToCosNamingName(NamePath(u"Servers.Alpha", u"svc"), name);
    AppendObjectSuffix(name, c.pid, c.node);
    ExpectName(name, {{"Servers", ""}, {"Alpha", "svc"}, c.pidPart, c.nodePart});
  }
  // An empty path still gets both suffix components.
  CosNaming::Name empty;
  // The suffix does not depend on the path, so an empty name still ends with both components.
  AppendObjectSuffix(empty, 5, u"node");
  ExpectName(empty, {{"5", ""}, {"node", ""}});
}

// --- result records ------------------------------------------------------

TEST(FillNamingContextInfo, TruncatesOverLongFieldsAfterTheAssertion) {
  // Expected at the start of the trace message whenever a field is too long for the record.
  const char* const kAssertion =
      "ASSERT(idlen < MAX_NCKEY_ID_LENGTH && kindlen < MAX_NCKEY_KIND_LENGTH)";
  struct Case {
    size_t idlen, kindlen;
    bool asserts;
  } cases[] = {
      {0, 0, false},
      {MAX_NCKEY_ID_LENGTH - 1, MAX_NCKEY_KIND_LENGTH - 1, false},
      {MAX_NCKEY_ID_LENGTH, 3, true},
      {5000, 0, true},
      {10, MAX_NCKEY_KIND_LENGTH, true},
  };
  // Each field's limit is its capacity minus one. A case at that length fills the record without a
  // trace. A case longer on either field traces the assertion exactly once and cuts that field to
  // the limit, e.g. an id of 5000 keeps MAX_NCKEY_ID_LENGTH - 1 characters.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.idlen) + "/" + std::to_string(c.kindlen));
    auto info = std::make_unique<Naming_Context_Info>();
    // A non-zero value here shows that filling resets the reserved field to zero.
    info->reserved = 77;
    // The capture is scoped to one case, so the assertion count never mixes records from two
    // cases.
    TraceCapture capture;
    FillNamingContextInfo(*info, NamePath(Repeat(u'i', c.idlen), Repeat(u'k', c.kindlen)), true,
                          CORBA::Object::_nil());
    size_t asserts = 0;
    for (const TraceRecord& r : capture.records()) {
      if (r.message.find(kAssertion) == 0) {
        ++asserts;
        // The record's source only has to match the end of this path, so a shorter relative path
        // also passes.
        const std::string source = "export/iface/cosnaming/nskey";
        EXPECT_EQ(source.compare(source.size() - r.source.size(), r.source.size(), r.source), 0)
            << r.source;
      }
    }
    EXPECT_EQ(asserts, c.asserts ? 1u : 0u);
    const size_t keptId = std::min<size_t>(c.idlen, MAX_NCKEY_ID_LENGTH - 1);
    const size_t keptKind = std::min<size_t>(c.kindlen, MAX_NCKEY_KIND_LENGTH - 1);
    EXPECT_EQ(std::u16string(info->id), Repeat(u'i', keptId));
    EXPECT_EQ(std::u16string(info->kind), Repeat(u'k', keptKind));
    EXPECT_EQ(info->reserved, 0);
    EXPECT_TRUE(info->isContext);
  }
}

// The info must hold its own reference to the object, and refilling must swap it for the new one.
TEST(FillNamingContextInfo, KeepsADuplicateOfTheObject) {
  CORBA::ORB_ptr orb = nstest::TestOrb();
  // These references are built from corbaloc strings and only compared, never invoked, so nothing
  // needs to listen on port 1.
  CORBA::Object_var first = orb->string_to_object("corbaloc:iiop:1.2@127.0.0.1:1/first");
  CORBA::Object_var second = orb->string_to_object("corbaloc:iiop:1.2@127.0.0.1:1/second");

  Naming_Context_Info info;
  FillNamingContextInfo(info, NamePath(u"a.b", u"k"), false, first);
  EXPECT_TRUE(info.object->_is_equivalent(first));
  EXPECT_FALSE(info.isContext);
  EXPECT_EQ(std::u16string(info.id), u"a.b");
  EXPECT_EQ(std::u16string(info.kind), u"k");

  // Refilling replaces (and releases) the previous reference.
  FillNamingContextInfo(info, NamePath(u"c", u""), true, second);
  EXPECT_TRUE(info.object->_is_equivalent(second));
  // Dropping the test's own references shows that the copy below still has a live object only
  // through the info's reference.
  first = CORBA::Object::_nil();
  second = CORBA::Object::_nil();
  const Naming_Context_Info copy = info;  // still a live reference
  EXPECT_FALSE(CORBA::is_nil(copy.object));
}
