// Text and JSON lines of publish's events.
#include "publish_events.h"

#include <cstdio>

#include "output.h"

namespace nsctl {

namespace {

std::string Shown(const PublishEvent& e) {
  return e.kind.empty() ? e.path : e.path + " (kind " + e.kind + ")";
}

std::string TextLine(const PublishEvent& e) {
  if (e.event == "waiting")
    return "waiting for the name server: " + e.detail + "; trying again until it answers";
  if (e.event == "published")
    return "published " + e.fullName + (e.server.empty() ? "" : " on " + e.server) + " (process " +
           std::to_string(e.pid) + "); waiting for SIGINT or SIGTERM";
  if (e.event == "unregistered") return "unregistered " + e.fullName;
  std::string line = e.event + " " + Shown(e);
  if (e.count >= 0) line += ": " + std::to_string(e.count) + " names";
  if (e.seconds >= 0) {
    char text[32];
    std::snprintf(text, sizeof text, " after %.3f s", e.seconds);
    line += text;
  }
  if (!e.detail.empty()) line += " (" + e.detail + ")";
  return line;
}

}  // namespace

void ReportEvent(bool json, const PublishEvent& e) {
  if (!json) {
    PrintLine(TextLine(e));
    return;
  }
  Json line = {{"event", e.event},       {"path", e.path}, {"kind", e.kind},
               {"fullName", e.fullName}, {"pid", e.pid},   {"server", e.server}};
  if (!e.detail.empty()) line["detail"] = e.detail;
  if (e.count >= 0) line["count"] = e.count;
  if (e.seconds >= 0) line["seconds"] = e.seconds;
  PrintJsonLine(line);
}

}  // namespace nsctl
