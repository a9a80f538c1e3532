// Exported functions of a handle's events and connection state.
#include "manager.h"
#include "nsclient.h"
#include "swstring.h"

namespace {

// Copies `text` into a fixed field, cut to fit with its terminator.
template <size_t N>
void CopyField(char16_t (&field)[N], const SWCharString& text) {
  size_t n = 0;
  for (const char16_t* p = text.c_str(); *p != 0 && n + 1 < N; ++p) field[n++] = *p;
  // A cut must not leave half of a surrogate pair behind.
  if (n > 0 && n < text.length() && field[n - 1] >= 0xD800 && field[n - 1] <= 0xDBFF) --n;
  field[n] = 0;
}

}  // namespace

int NS_SetEventCallback(NSHandle handle, NSEventCallback callback, void* context) {
  if (handle == nullptr) return 0;
  handle->SetEventCallback(callback, context);
  return 1;
}

int NS_GetConnectionState(NSHandle handle, NSConnectionState* state) {
  if (handle == nullptr || state == nullptr || state->size != sizeof(NSConnectionState)) return 0;
  bool connected = false;
  SWCharString server;
  handle->ConnectionState(connected, server);
  state->connected = connected ? 1 : 0;
  CopyField(state->server, server);
  CopyField(state->cluster, connected ? handle->GetClusterName() : SWCharString());
  return 1;
}
