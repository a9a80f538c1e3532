// Fuzz target: NCKey records as callers hand them in, terminated or not,
// read into paths and turned into the CosNaming names and result records
// the library sends and returns.
#include <omniORB4/CORBA.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dotted_path.h"
#include "fuzz_check.h"
#include "namepath.h"
#include "nskey.h"

namespace {

// A record from the bytes: the id's units, then the kind's; whatever the
// bytes do not cover repeats them, so that a short input can still leave a
// field unterminated.
void Fill(NCKey& key, const uint8_t* data, size_t size) {
  char16_t* units[2] = {key.id, key.kind};
  const size_t counts[2] = {MAX_NCKEY_ID_LENGTH, MAX_NCKEY_KIND_LENGTH};
  size_t at = 0;
  for (int f = 0; f < 2; ++f) {
    for (size_t i = 0; i < counts[f]; ++i, at += 2) {
      if (size < 2) {
        units[f][i] = 0;
        continue;
      }
      const size_t k = at % (size - size % 2);
      units[f][i] = static_cast<char16_t>(data[k] | static_cast<char16_t>(data[k + 1]) << 8);
    }
  }
}

size_t Terminated(const char16_t* text, size_t capacity) {
  return std::find(text, text + capacity, u'\0') - text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  NCKey key;
  Fill(key, data, size);
  const NamePath path(&key);
  // Fields end at their terminator or one unit before their capacity.
  FUZZ_CHECK(path.id.length() ==
             std::min<size_t>(Terminated(key.id, MAX_NCKEY_ID_LENGTH), MAX_NCKEY_ID_LENGTH - 1));
  FUZZ_CHECK(path.kind.length() == std::min<size_t>(Terminated(key.kind, MAX_NCKEY_KIND_LENGTH),
                                                    MAX_NCKEY_KIND_LENGTH - 1));
  FUZZ_CHECK(std::equal(path.id.str().begin(), path.id.str().end(), key.id));

  const size_t names = path.nameCount();
  CosNaming::Name name;
  ToCosNamingName(path, name);
  FUZZ_CHECK(name.length() == names);
  AppendObjectSuffix(name, 4242, u"emptynodeid");
  FUZZ_CHECK(name.length() == names + 2);

  // The path below itself as a context, and back into a result record.
  // A last name that ends in a backslash of its own escapes the "." that
  // joins it to the next name: the grammar cannot write such a name
  // before another one, so the two run together.
  const NamePath joined = Joined(path, path);
  const bool endsInBackslash =
      !path.id.isEmpty() && DottedPath::NameCount(path.id.str() + u".x") == names;
  const size_t joinedNames = path.id.isEmpty() ? 0 : 2 * names - (endsInBackslash ? 1 : 0);
  FUZZ_CHECK(joined.nameCount() == joinedNames);
  Naming_Context_Info info;
  FillNamingContextInfo(info, joined, false, CORBA::Object::_nil());
  FUZZ_CHECK(Terminated(info.id, MAX_NCKEY_ID_LENGTH) < MAX_NCKEY_ID_LENGTH);
  FUZZ_CHECK(Terminated(info.kind, MAX_NCKEY_KIND_LENGTH) < MAX_NCKEY_KIND_LENGTH);
  return 0;
}
