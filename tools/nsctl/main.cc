// nsctl: the operator's command-line tool over the nsclient library.
// main parses the command line, turns on library tracing for --verbose,
// starts the ORB with the "-ORB..." options, runs the command and maps its
// outcome to the exit status: 0 success, 1 failure ("nsctl: error N:
// text" on stderr) or nothing found ("nsctl: text"), 2 usage error (short
// usage on stderr). With --json every outcome is one JSON document on
// stdout, errors included.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "errors.h"
#include "output.h"
#include "session.h"
#include "tls.h"

namespace {

// The library reads its trace settings when it is loaded, before main: for
// --verbose nsctl starts itself again with NSCLIENT_TRACE set, unless the
// caller already chose a trace level. Returns only when no restart is
// needed or it failed.
void EnableLibraryTrace(char** argv) {
  const char* level = std::getenv("NSCLIENT_TRACE");
  if (level != nullptr && *level != '\0') return;
  setenv("NSCLIENT_TRACE", "9", 1);
  execv("/proc/self/exe", argv);
  std::fprintf(stderr, "nsctl: cannot restart with library tracing; going on without it\n");
}

// --json before the end of the options, read before the command line is
// parsed so that a usage error is a JSON document too.
bool WantsJson(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") return false;
    if (args[i].compare(0, 4, "-ORB") == 0)
      ++i;
    else if (args[i] == "--json")
      return true;
  }
  return false;
}

int UsageFailure(const nsctl::UsageError& e, bool json) {
  std::fprintf(stderr, "nsctl: %s\n", e.what());
  nsctl::PrintUsage(stderr, nsctl::FindCommand(e.command()));
  if (json) nsctl::PrintErrorDocument(0, e.what(), true);
  return 2;
}

int Failed(const nsctl::Failure& f, bool json) {
  std::fprintf(stderr, "nsctl: error %u: %s\n", f.code(), f.what());
  if (json) nsctl::PrintErrorDocument(f.code(), f.what());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool json = WantsJson(args);
  nsctl::Invocation inv;
  try {
    inv = nsctl::ParseCommandLine(args);
  } catch (const nsctl::UsageError& e) {
    return UsageFailure(e, json);
  }
  if (inv.help || (inv.command && std::string(inv.command->name) == "help")) {
    const nsctl::CommandSpec* about = inv.command;
    if (!inv.help) about = inv.args.empty() ? nullptr : nsctl::FindCommand(inv.args[0]);
    nsctl::PrintHelp(stdout, about);
    return 0;
  }
  if (inv.verbose) EnableLibraryTrace(argv);
  if (std::string(inv.command->name) == "publish") nsctl::BlockTerminationSignals();

  int status = 1;
  try {
    nsctl::SetUpTls(inv);
    inv.orb = nsctl::InitOrb(inv.orbArgs);
  } catch (const nsctl::UsageError& e) {
    return UsageFailure(e, json);
  }
  try {
    status = inv.command->run(inv);
  } catch (const nsctl::UsageError& e) {
    status = UsageFailure(e, json);
  } catch (const nsctl::Unsuccessful& e) {
    std::fprintf(stderr, "nsctl: %s\n", e.what());
    if (json && !e.reported()) nsctl::PrintErrorDocument(0, e.what());
    status = 1;
  } catch (const nsctl::Failure& e) {
    status = Failed(e, json);
  } catch (const CORBA::Exception& e) {
    status = Failed(nsctl::FromCorba(e, inv.command->name), json);
  } catch (const std::exception& e) {
    status = Failed(nsctl::Failure(NS_ERR_EXCEPTION, e.what()), json);
  }
  try {
    inv.orb->destroy();
  } catch (...) {
    // The outcome is already decided; the process ends anyway.
  }
  CORBA::release(inv.orb);
  return status;
}
