// Exported functions that do nothing but keep their place in the interface,
// and the standard texts of the error codes.
#include <cstdint>
#include <map>
#include <string>

#include "manager.h"
#include "nsclient.h"
#include "trace.h"

void NS_PrintNameServerContent(void) {}

int NS_AddNextContext(void) {
  STRACE(2, NSDLL_SRC, "NS_AddNextContext(): no effect");
  return 0;
}

namespace {

// The standard texts, made once from the message catalogue. The codes are
// those of NSErrorCode; every other code shares one text.
struct StandardTexts {
  std::map<uint32_t, std::u16string> texts;
  std::u16string unknown = u"unknown error code";
  StandardTexts() {
    for (uint32_t code :
         {NS_OK, NS_ERR_EXCEPTION, NS_ERR_COMM_FAILURE, NS_ERR_BUFFER_TOO_SMALL,
          NS_ERR_OBJECT_NOT_EXIST, NS_ERR_SYSTEM_EXCEPTION, NS_ERR_USER_EXCEPTION,
          NS_ERR_ALREADY_BOUND, NS_ERR_CANNOT_PROCEED, NS_ERR_INVALID_NAME, NS_ERR_NOT_EMPTY,
          NS_ERR_NOT_FOUND, NS_ERR_NO_FACTORY, NS_ERR_NOT_CONNECTED, NS_ERR_SOCKS_NEGOTIATION,
          NS_ERR_SOCKS_SERVER, NS_ERR_INVALID_ARGUMENT}) {
      const SWCharString text = CNSClientManager::GetErrorMessage(code);
      texts[code] = text.isEmpty() ? unknown : std::u16string(text.c_str());
    }
  }
};

}  // namespace

const char16_t* NS_ErrorText(uint32_t code) {
  // Never destroyed: the texts stay valid during exit.
  static const StandardTexts* standard = new StandardTexts;
  const auto found = standard->texts.find(code);
  return found != standard->texts.end() ? found->second.c_str() : standard->unknown.c_str();
}
