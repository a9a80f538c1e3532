// nsserver: an in-memory CORBA naming server with the rename extension and
// a management server's factory, for development and tests. Listens on one
// address and port, prints one ready line, stops on SIGTERM or SIGINT.
// With --stats-file it counts what it serves and appends the counters to
// that file. With --tls it serves over omniORB's SSL transport, and with
// --policy every request passes the rights of the client's identity.
#include <omniORB4/CORBA.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "access.h"
#include "adapters.h"
#include "call_stats.h"
#include "context_servant.h"
#include "factory_servant.h"
#include "factorymgr.h"
#include "forwarding_servant.h"
#include "iterators.h"
#include "listen_port.h"
#include "naming_graph.h"
#include "options.h"
#include "peer.h"
#include "policy.h"
#include "registration.h"
#include "shutdown.h"
#include "stats_file.h"
#include "tls.h"

namespace {

// ORB arguments: our endpoint, the advertised address, UTF-8 as the native
// char code set (names are UTF-8 on the wire, so clients that negotiate
// code sets send and receive them as they are), short timeouts for the
// few calls the server makes itself (listener notifications), then
// whatever -ORB options the user gave.
std::vector<std::string> OrbArguments(const ServerOptions& o) {
  std::vector<std::string> args = {"nsserver"};
  const std::vector<std::string> endpoints = EndpointArguments(o);
  args.insert(args.end(), endpoints.begin(), endpoints.end());
  args.insert(args.end(), {
                              "-ORBnativeCharCodeSet",
                              "UTF-8",
                              "-ORBclientConnectTimeOutPeriod",
                              "2000",
                              "-ORBclientCallTimeOutPeriod",
                              "5000",
                          });
  args.insert(args.end(), o.orbArgs.begin(), o.orbArgs.end());
  return args;
}

int Serve(const ServerOptions& options) {
  std::shared_ptr<Policy> policy;
  std::string error;
  if (!options.policyFile.empty()) {
    policy = std::make_shared<Policy>();
    if (!policy->Load(options.policyFile, error)) {
      std::cerr << "nsserver: " << error << "\n";
      return 2;
    }
  }
  if (!ConfigureTls(options, error)) {
    std::cerr << "nsserver: " << error << "\n";
    return 2;
  }
  std::vector<std::string> args = OrbArguments(options);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  CORBA::ORB_var orb = CORBA::ORB_init(argc, argv.data());
  InstallPeerInterceptor();
  // Counting starts before anything is served, so the totals cover every
  // connection and request of this process.
  std::unique_ptr<StatsFile> statsFile;
  if (!options.statsFile.empty()) {
    CallStats::Instance().InstallInterceptors();
    statsFile = std::make_unique<StatsFile>(options.statsFile,
                                            std::chrono::milliseconds(options.statsIntervalMs),
                                            CallStats::Instance());
    if (!statsFile->Start(error)) {
      std::cerr << "nsserver: " << error << "\n";
      orb->destroy();
      return 1;
    }
  }

  int exitCode = 0;
  {
    Adapters adapters(orb);
    NamingGraph graph(adapters);
    Gate gate(policy, graph);
    IteratorTable iterators(options.maxIterators,
                            std::chrono::seconds(options.iteratorIdleSeconds));
    PortableServer::Servant_var<ContextServant> contexts = new ContextServant(
        graph, adapters, iterators, adapters, adapters.Current(), std::nullopt, gate);
    PortableServer::Servant_var<ContextServant> root = new ContextServant(
        graph, adapters, iterators, adapters, adapters.Current(), kRootContext, gate);
    PortableServer::Servant_var<IteratorServant> iteratorServant =
        new IteratorServant(iterators, adapters.Current(), gate);
    adapters.ServeContexts(contexts.in(), root.in());
    adapters.ServeIterators(iteratorServant.in());

    CORBA::Object_var rootRef = adapters.RefFor(kRootContext);
    PortableServer::Servant_var<ForwardingServant> rootForwarder = new ForwardingServant(rootRef);
    adapters.ServeShortKey(rootForwarder.in(), kRootContextKey);
    PortableServer::Servant_var<FactoryServant> factory = new FactoryServant(
        rootRef, [](int code) { shutdown_request::Request(code); }, gate);
    CORBA::Object_var factoryRef = adapters.ServeFactory(factory.in(), TEV_FactoryObjectKey);
    PortableServer::Servant_var<ForwardingServant> factoryForwarder =
        new ForwardingServant(factoryRef);
    adapters.ServeShortKey(factoryForwarder.in(), TEV_FactoryObjectKey);

    RegisterFactories(graph, orb, options, factoryRef);

    if (!options.iorFile.empty()) {
      CORBA::String_var ior = orb->object_to_string(rootRef);
      std::ofstream out(options.iorFile);
      out << ior.in() << "\n";
      if (!out.flush()) {
        std::cerr << "nsserver: cannot write " << options.iorFile << "\n";
        orb->destroy();
        return 1;
      }
    }

    adapters.Activate();
    // The file is there before the ready line, so a reader of either finds it.
    if (!options.readyFile.empty() && !WriteReadyFile(options.readyFile, options.port)) {
      std::cerr << "nsserver: cannot write " << options.readyFile << "\n";
      orb->destroy();
      return 1;
    }
    if (options.tls) {
      std::printf("nsserver ready on %s:%d (tls%s%s)\n", options.listen.c_str(), options.port,
                  options.requireClientCert ? ", client certificates required" : "",
                  options.plainPort
                      ? (", plain iiop on " + std::to_string(options.plainPort)).c_str()
                      : "");
    } else {
      std::printf("nsserver ready on %s:%d\n", options.listen.c_str(), options.port);
    }
    std::fflush(stdout);

    exitCode = shutdown_request::Wait();
    orb->shutdown(true);
  }
  orb->destroy();
  if (statsFile) statsFile->Stop();
  return exitCode;
}

}  // namespace

// The port is checked (or, for --port 0, chosen) before omniORB starts,
// so that a busy port gets a plain message instead of omniORB's exception.
bool SettlePort(ServerOptions& options) {
  if (options.port == 0) {
    options.port = PickFreePort(options.listen, options.plainPort);
    if (options.port == 0) {
      std::cerr << "nsserver: no free port on " << options.listen << "\n";
      return false;
    }
    return true;
  }
  for (int port : {options.port, options.plainPort}) {
    if (port != 0 && PortInUse(options.listen, port)) {
      std::cerr << "nsserver: port " << port << " is in use\n";
      return false;
    }
  }
  return true;
}

int main(int argc, char** argv) {
  ServerOptions options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::cerr << "nsserver: " << error << " (see nsserver --help)\n";
    return 2;
  }
  if (options.help) {
    std::cout << UsageText();
    return 0;
  }
  if (!shutdown_request::Install()) {
    std::perror("nsserver: cannot install signal handlers");
    return 1;
  }
  if (!SettlePort(options)) return 1;
  try {
    return Serve(options);
  } catch (const CORBA::INITIALIZE& ex) {
    // The port was taken between the check and omniORB's bind.
    if (PortInUse(options.listen, options.port)) {
      std::cerr << "nsserver: port " << options.port << " is in use\n";
      return 1;
    }
    std::cerr << "nsserver: CORBA exception " << ex._name() << " while starting\n";
  } catch (const CORBA::Exception& ex) {
    std::cerr << "nsserver: CORBA exception " << ex._name() << " while starting\n";
  } catch (const omniORB::fatalException& ex) {
    std::cerr << "nsserver: omniORB fatal error: " << ex.errmsg() << "\n";
  }
  return 1;
}
