// The background object check (CNSClientManager::CheckAllObjects, reached
// through the internal manager library and the tests' accessor) against the raw calls it makes:
// per registration one resolve of context/name.kind/pid/nodeid and one
// _non_existent on the object found. Then the longest wait of another
// caller of the same handle while the check runs over many registrations.
#include <omniORB4/CORBA.h>

#include <atomic>
#include <thread>
#include <vector>

#include "manager.h"
#include "nstest/manager_access.h"
#include "paired.h"
#include "rows.h"

namespace nsbench {

namespace {

// Deleter of ManagerPtr: Term runs before release, and this happens on every exit from scope,
// including when a phase throws.
struct Released {
  void operator()(CNSClientManager* m) const {
    m->Term();
    m->release();
  }
};
using ManagerPtr = std::unique_ptr<CNSClientManager, Released>;

// A failed connect throws, and m's deleter still terms and releases the new manager as it leaves
// scope.
ManagerPtr OpenManager(const Env& env) {
  ManagerPtr m(new CNSClientManager(CORBA::ORB::_duplicate(env.orb), false));
  if (!m->CallConnect(env.serverKey.c_str()).ok())
    throw std::runtime_error("object check: the manager cannot connect");
  return m;
}

// The run's tag keeps each run's registrations in a context of their own.
std::string CheckContext(const Env& env) { return "BenchCheck" + env.tag; }

// Registers chk_<from> up to chk_<to - 1> of kind svc; the half-open range lets the stall part add
// names after the first block without registering those again.
void RegisterRange(CNSClientManager& m, const Env& env, size_t from, size_t to) {
  const NamePath context(SWCharString::fromUtf8(CheckContext(env)), SWCharString());
  for (size_t i = from; i < to; ++i) {
    const NamePath name(SWCharString::fromUtf8(Numbered("chk", i)), SWCharString(u"svc"));
    if (!m.CallRegister(context, name, env.object).ok())
      throw std::runtime_error("object check: registration failed");
  }
}

// One reregistration of a fixed name by another caller, in microseconds.
double Probe(CNSClientManager& m, const Env& env) {
  // Built once per process: every probe reregisters the same binding, BenchStall/probe.svc,
  // outside the tagged context; CallReregister's result is ignored, only its duration counts.
  static const NamePath context(SWCharString(u"BenchStall"), SWCharString());
  static const NamePath name(SWCharString(u"probe"), SWCharString(u"svc"));
  const int64_t start = NowNs();
  m.CallReregister(context, name, env.object, false);
  return static_cast<double>(NowNs() - start) / 1e3;
}

void MeasureStall(CNSClientManager& m, const Env& env, Report& report) {
  Samples idle;
  // 300 probes before the check give the idle baseline the longest stall is set against.
  for (int i = 0; i < 300; ++i) idle.Add(Probe(m, env));
  Samples during;
  during.Reserve(1 << 16);
  std::atomic<bool> done{false};
  const int64_t end = NowNs() + static_cast<int64_t>(env.phaseSeconds * 1e9);
  // The prober shares the manager with the check on this thread and stops at done, at the phase
  // time bound or at 65536 samples, whichever comes first.
  std::thread prober([&] {
    while (!done.load() && NowNs() < end && during.Count() < (1u << 16)) during.Add(Probe(m, env));
  });
  const int64_t start = NowNs();
  const bool ok = ManagerTestAccess::CheckAllObjects(m).ok();
  const double checkMs = static_cast<double>(NowNs() - start) / 1e6;
  // done is set only after the check returns, so the prober's samples cover the check's whole run;
  // join before reading `during`, which the prober writes.
  done = true;
  prober.join();
  // Probe returns microseconds, so the idle median and the longest call are divided by 1e3 for
  // milliseconds.
  report.figures.push_back({"object check duration", checkMs, "ms", ok ? "" : "(check failed)"});
  report.figures.push_back(
      {"other caller: reregister while idle (median)", idle.Median() / 1e3, "ms", ""});
  report.figures.push_back({"other caller: longest call during the check", during.Max() / 1e3, "ms",
                            std::to_string(during.Count()) + " calls during the check"});
}

}  // namespace

void RunObjectCheck(const Env& env, size_t names, size_t rounds, size_t stallNames,
                    Report& report) {
  ManagerPtr m = OpenManager(env);
  RegisterRange(*m, env, 0, names);
  std::vector<CosNaming::Name> rawNames;
  // The names are built before timing, so both raw sides time only the resolves and _non_existent
  // calls.
  for (size_t i = 0; i < names; ++i)
    rawNames.push_back(ObjectName(env, CheckContext(env), Numbered("chk", i), "svc"));
  PairRow row{"object check per name (N=" + std::to_string(names) + ")",
              "resolve of the full name + _non_existent",
              {},
              {},
              {}};
  // perSample is the count of names, so each sample is microseconds per registration: 1000 names
  // checked in 50 ms give 50 us; prepare has nothing to do.
  RunPairs(
      row, rounds, env.phaseSeconds, static_cast<double>(names), [](size_t) {},
      [&](size_t) { return ManagerTestAccess::CheckAllObjects(*m).ok(); },
      [&](size_t) {
        for (const CosNaming::Name& name : rawNames) {
          CORBA::Object_var found = env.root->resolve(name);
          // An object that reports itself gone makes this side return false, which RunPairs turns
          // into an exception.
          if (found->_non_existent()) return false;
        }
        return true;
      },
      [&](size_t) {
        for (const CosNaming::Name& name : rawNames) {
          CORBA::Object_var found = env.plainRoot->resolve(name);
          if (found->_non_existent()) return false;
        }
        return true;
      });
  report.rows.push_back(std::move(row));

  if (stallNames > names) RegisterRange(*m, env, names, stallNames);
  Probe(*m, env);  // the probe's name is in the tree before the check starts
  MeasureStall(*m, env, report);
  // back() is the last figure MeasureStall pushes, the longest call during the check, so the count
  // of registrations goes into that note.
  report.figures.back().note += ", " + std::to_string(stallNames) + " registrations";
}

}  // namespace nsbench
