// status: the server and cluster the handle reached (NS_GetCMSName,
// NS_GetClusterName), the members the cluster cache holds for the cluster
// and the cache's path, and one timed connection check (NS_CheckValidity
// on the root context), and the transport and identity the server saw.
#include <chrono>

#include "cache.h"
#include "commands.h"
#include "errors.h"
#include "output.h"
#include "seen_by.h"
#include "session.h"
#include "text.h"

namespace nsctl {

namespace {

constexpr int kNameBuffer = 1024;

// Calls a name query of the NS_GetCMSName shape into a zeroed buffer of kNameBuffer UTF-16 units.
// A query that reports false gives "", and the caller reads "" as "no name" rather than as an
// error.
std::string NameOf(NSHandle handle, bool (*query)(NSHandle, char16_t*, int)) {
  char16_t buffer[kNameBuffer] = {};
  if (!query(handle, buffer, kNameBuffer)) return "";
  return ToUtf8(buffer, kNameBuffer);
}

}  // namespace

// The server and cluster names come back empty when the handle does not know them. The report is
// still printed in that case, and an empty server only changes the wording of the server and
// transport rows.
int RunStatus(Invocation& inv) {
  Session session(inv, false);
  const std::string server = NameOf(session.handle(), NS_GetCMSName);
  const std::string cluster = NameOf(session.handle(), NS_GetClusterName);
  const CachedCluster cached = ReadClusterCache(cluster);
  // The server's factory is asked for the transport and identity only when a server name is known.
  // Otherwise an empty SeenBy stands in, and the transport row says the factory was not asked.
  const SeenBy seen = server.empty() ? SeenBy{} : AskServer(inv.orb, server, inv.tls);
  CosNaming::NamingContext_var root = session.Root();

  // The clock starts after the root context was fetched, so the round trip covers only the
  // NS_CheckValidity call.
  const auto start = std::chrono::steady_clock::now();
  // A duplicate of the root is passed, so root keeps its own reference whatever the call does with
  // the one it receives.
  const bool ok =
      NS_CheckValidity(session.handle(), CosNaming::NamingContext::_duplicate(root.in()));
  const double rttMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  if (inv.json) {
    PrintJson({{"serverKey", session.key().key},
               {"keySource", session.key().source},
               {"server", server},
               {"cluster", cluster},
               {"clusterMembers", cached.members},
               {"clusterCache", cached.path},
               {"transport", seen.known ? seen.transport : std::string()},
               {"identity", seen.identity},
               {"connectionOk", ok},
               {"roundTripMs", rttMs}});
  } else {
    std::string members;
    // Joins the cached members with ", ": {"a:1", "b:2"} gives "a:1, b:2", and no members leaves
    // the string empty, which shows as "(none)".
    for (const std::string& m : cached.members) members += (members.empty() ? "" : ", ") + m;
    char rtt[32];
    // Three decimals, so 1.23456 ms prints as "1.235 ms"; 32 bytes holds any realistic duration.
    std::snprintf(rtt, sizeof rtt, "%.3f ms", rttMs);
    Table table;
    table.Add({"server key:", session.key().key.empty() ? "(none)" : session.key().key,
               "(" + session.key().source + ")"});
    table.Add({"server:", server.empty() ? "(connected by reference)" : server});
    table.Add({"cluster:", cluster.empty() ? "(none)" : cluster});
    table.Add({"cached members:", members.empty() ? "(none)" : members});
    table.Add({"cluster cache:", cached.path});
    // The transport row has three cases: not known, "ssl" shown as TLS, and any other transport
    // shown as plain IIOP.
    table.Add({"transport:", !seen.known ? "(unknown: the server's factory was not asked)"
                             : seen.transport == "ssl" ? "TLS (giop:ssl)"
                                                       : "plain IIOP (giop:tcp)"});
    // The identity row appears only when the factory answered; an empty identity then means the
    // client presented no certificate.
    if (seen.known)
      table.Add(
          {"identity:", seen.identity.empty() ? "(none: no client certificate)" : seen.identity});
    table.Add({"connection check:", ok ? "ok" : "FAILED"});
    table.Add({"round trip:", rtt});
    table.Print();
  }
  // The report is printed before the failure is thrown, so the operator sees every row and the
  // exit status is still 1. With --json, main adds its own error document after this one.
  if (!ok) throw LastErrorOf(session.handle(), "connection check failed");
  return 0;
}

}  // namespace nsctl
