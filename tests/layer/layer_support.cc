// Helpers of the C++ layer tests.
#include "layer_support.h"

namespace layertest {

nstest::NsServer::Options ClusterMember() {
  nstest::NsServer::Options options;
  options.cluster = kCluster;
  return options;
}

std::string ServerKey(const nstest::NameServer& server) {
  return "127.0.0.1:" + std::to_string(server.port());
}

Record LastRecord(NSHandle handle) {
  Record record;
  char16_t buffer[1024] = {};
  if (NS_GetLastError(handle, &record.code, buffer, 1024) == 1) {
    // The library's texts are ASCII.
    for (const char16_t* c = buffer; *c != 0; ++c) record.text += *c < 0x80 ? char(*c) : '?';
  }
  return record;
}

}  // namespace layertest
