// Text and JSON lines of publish's events.
#include "publish_events.h"

#include <cstdio>

#include "output.h"
#include "text.h"

namespace nsctl {

namespace {

// The kind is shown only when one was given.
std::string Shown(const PublishEvent& e) {
  return e.kind.empty() ? e.path : e.path + " (kind " + e.kind + ")";
}

// nsctl's own events are handled first, then the library's. Any other event, "stopped" for one,
// takes the generic form with only the fields that were given.
std::string TextLine(const PublishEvent& e) {
  if (e.event == "waiting")
    return "waiting for the name server: " + e.detail + "; trying again until it answers";
  if (e.event == "published")
    return "published " + e.fullName + (e.server.empty() ? "" : " on " + e.server) + " (process " +
           std::to_string(e.pid) + "); waiting for SIGINT or SIGTERM";
  if (e.event == "unregistered") return "unregistered " + e.fullName;
  // The library's events of the handle.
  char seconds[32] = "";
  // Two decimals, used only by "restored"; the text stays empty when no duration was given.
  if (e.seconds >= 0) std::snprintf(seconds, sizeof seconds, "%.2f", e.seconds);
  if (e.event == "connected") return "connected to " + e.server;
  if (e.event == "failed over") return "failed over to " + e.server;
  if (e.event == "lost") return "lost the name server (" + e.detail + ")";
  if (e.event == "names missing")
    return "the name server lost names of this process; restoring them";
  if (e.event == "restored")
    return "restored " + std::to_string(e.count) + (e.count == 1 ? " name " : " names ") + seconds +
           " s after the server came back";
  if (e.event == "replay failed") return "could not publish " + Shown(e) + " again: " + e.detail;
  // Example: event "stopped", path "x", count 3 and seconds 0.125 give "stopped x: 3 names after
  // 0.125 s".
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
  // These six fields are always written. detail, count and seconds are added only when given, so
  // -1 and "" never appear.
  Json line = {{"event", e.event},       {"path", e.path}, {"kind", e.kind},
               {"fullName", e.fullName}, {"pid", e.pid},   {"server", e.server}};
  if (!e.detail.empty()) line["detail"] = e.detail;
  if (e.count >= 0) line["count"] = e.count;
  if (e.seconds >= 0) line["seconds"] = e.seconds;
  PrintJsonLine(line);
}

namespace {

// A null text becomes an empty string.
std::string Utf8(const char16_t* text) {
  return text != nullptr ? ToUtf8(std::u16string(text)) : std::string();
}

// "TRANSIENT_ConnectFailed" out of "... TRANSIENT (TRANSIENT_ConnectFailed)";
// the whole text when it ends otherwise.
std::string Cause(const std::string& text) {
  // Example: "x (y)" has open = 2 and size 5, so substr(3, 5 - 2 - 2) gives "y".
  const size_t open = text.rfind('(');
  if (!text.empty() && text.back() == ')' && open != std::string::npos)
    return text.substr(open + 1, text.size() - open - 2);
  return text;
}

}  // namespace

// `context` must be the PublishedEvents given to NS_SetEventCallback and must stay alive while the
// callback is set. The published record is copied so each event carries the name's path, kind,
// full name and process id.
void PublishedEvents::Report(NSHandle, const NSEvent* e, void* context) {
  const auto* self = static_cast<const PublishedEvents*>(context);
  PublishEvent out = self->published;
  out.server = Utf8(e->server);
  switch (e->type) {
    case NS_EVENT_CONNECTED:
      out.event = "connected";
      break;
    case NS_EVENT_FAILED_OVER:
      out.event = "failed over";
      break;
    case NS_EVENT_LOST:
      out.event = "lost";
      out.detail = Cause(Utf8(e->text));
      break;
    case NS_EVENT_NAMES_MISSING:
      out.event = "names missing";
      out.count = e->count;
      break;
    case NS_EVENT_RESTORED:
      out.event = "restored";
      out.count = e->count;
      out.seconds = e->sinceBack;
      break;
    case NS_EVENT_REPLAY_FAILED:
      out.event = "replay failed";
      // The detail carries the library's error code ahead of its text.
      out.detail = "error " + std::to_string(e->code) + ": " + Utf8(e->text);
      break;
    default:
      // Event types not listed are not reported.
      return;
  }
  ReportEvent(self->json, out);
}

}  // namespace nsctl
