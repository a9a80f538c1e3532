// The events of a published name, as publish reports them on stdout: one
// text line each, or with --json one JSON document per line. Every event
// goes through ReportEvent, so that events the library reports for a
// handle can be written the same way.
#ifndef NSCTL_PUBLISH_EVENTS_H
#define NSCTL_PUBLISH_EVENTS_H

#include <string>

#include "nsclient.h"

namespace nsctl {

struct PublishEvent {
  // "waiting", "published", "unregistered", "stopped"; the library's
  // events of a handle ("connected", "lost", "failed over", "names
  // missing", "names restored", "replay failed") fit the same record.
  std::string event;
  std::string path, kind;  // the published path and kind
  std::string fullName;    // the entry's standard name (path / pid / node id)
  long pid = 0;
  std::string server;   // the server reached, when known
  std::string detail;   // a cause or a text of the library
  long count = -1;      // names concerned (-1: not given)
  double seconds = -1;  // a duration (-1: not given)
};

void ReportEvent(bool json, const PublishEvent& event);

// The library's events of a published name's handle, reported with
// ReportEvent: the context of NS_SetEventCallback.
struct PublishedEvents {
  bool json;
  PublishEvent published;  // the path, kind, full name and process id
  static void Report(NSHandle handle, const NSEvent* event, void* context);
};

}  // namespace nsctl

#endif
