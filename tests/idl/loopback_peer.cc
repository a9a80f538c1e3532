// Child process serving the interface tests' objects (see loopback_peer.h).
#include "loopback_peer.h"

#include <omniORB4/CORBA.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "peer_servants.h"

namespace idltest {
namespace {

// Writes the whole text, looping over partial writes; a write that fails or writes nothing ends
// the child at once with exit status 3, because the child has no caller to report an error to.
void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) _exit(3);
    done += static_cast<size_t>(n);
  }
}

// Body of the child: never returns.
[[noreturn]] void RunPeer(int iorFd, int enteredFd, int releaseFd) {
  // The kernel sends SIGKILL to this child when the parent thread that forked it exits, so a
  // crashed test binary leaves no peer running. The getppid check covers a parent that died before
  // prctl ran, when the child has already been adopted by init.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() == 1) _exit(0);
  try {
    int argc = 3;
    const char* argv[] = {"idl_peer", "-ORBendPoint", "giop:tcp:127.0.0.1:", nullptr};
    CORBA::ORB_var orb = CORBA::ORB_init(argc, const_cast<char**>(argv));
    CORBA::Object_var obj = orb->resolve_initial_references("RootPOA");
    PortableServer::POA_var poa = PortableServer::POA::_narrow(obj);

    // These are the fixed replies for the scripted servants. The connection_failure carries 42,
    // sev_warning and "scripted", which the remote tests expect. AlreadyBound is not declared by
    // resolve or newService.
    CORBA::Any failure;
    failure <<= ImplServ::TEVSFactory::connection_failure(42, TEV::sev_warning, L"scripted");
    CORBA::Any alreadyBound;
    alreadyBound <<= CosNaming::NamingContext::AlreadyBound();

    struct Entry {
      const char* name;
      PortableServer::ServantBase* servant;
    };
    // Each name becomes a key of the listing read by Start and Ior. oldFactory claims version 3.0
    // of the factory id, while the generated proxies carry 3.1.
    const Entry entries[] = {
        {"factory", new FailingFactory},
        {"factoryEx", new FailingFactoryEx},
        {"listener", new BlockingListener(enteredFd, releaseFd)},
        {"scriptedFactory", new ScriptedServant(orb, ImplServ::TEVSFactory::_PD_repoId, failure)},
        {"scriptedFactoryUnmatched",
         new ScriptedServant(orb, ImplServ::TEVSFactory::_PD_repoId, alreadyBound)},
        {"scriptedContext",
         new ScriptedServant(orb, CosNaming::NamingContext::_PD_repoId, alreadyBound)},
        {"oldFactory",
         new ScriptedServant(orb, "IDL:tev.nsclient.org/ImplServ/TEVSFactory:3.0", failure)},
    };
    std::string listing;
    for (const Entry& e : entries) {
      // The POA takes its own reference to each servant it activates. _remove_ref then drops the
      // reference that new created, so the POA alone keeps the servant alive.
      PortableServer::ObjectId_var id = poa->activate_object(e.servant);
      CORBA::Object_var ref = poa->id_to_reference(id);
      CORBA::String_var ior = orb->object_to_string(ref);
      listing += std::string(e.name) + " " + ior.in() + "\n";
      e.servant->_remove_ref();
    }
    // The POA manager is activated after all objects are registered and before the listing is
    // written. A parent that has read "end" can therefore call any object immediately.
    PortableServer::POAManager_var manager = poa->the_POAManager();
    manager->activate();
    // "end" tells the reader the listing is complete. Closing the write end lets a reader still
    // waiting for data see end of file.
    WriteAll(iorFd, listing + "end\n");
    close(iorFd);
    // run serves requests until the ORB shuts down, and this code never shuts it down. The child
    // therefore normally ends through SIGKILL. _exit skips the atexit handlers and static
    // destructors copied from the parent.
    orb->run();
  } catch (const CORBA::Exception& ex) {
    std::fprintf(stderr, "idl_peer: %s\n", ex._name());
  }
  _exit(2);
}

}  // namespace

bool LoopbackPeer::Start(std::string* error) {
  // iorPipe carries the listing from child to parent. enteredPipe carries one byte per listener
  // operation that starts. releasePipe carries the release bytes from parent to child.
  int iorPipe[2], enteredPipe[2], releasePipe[2];
  if (pipe(iorPipe) != 0 || pipe(enteredPipe) != 0 || pipe(releasePipe) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  // Flushing stdio before fork means the child does not start with a copy of output the parent has
  // not yet written.
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  // Each process closes the pipe ends it does not use. Otherwise a reader would never see end of
  // file, because its own process would still hold a write end of the same pipe.
  if (pid_ == 0) {
    close(iorPipe[0]);
    close(enteredPipe[0]);
    close(releasePipe[1]);
    RunPeer(iorPipe[1], enteredPipe[1], releasePipe[0]);
  }
  close(iorPipe[1]);
  close(enteredPipe[1]);
  close(releasePipe[0]);
  enteredRead_ = enteredPipe[0];
  releaseWrite_ = releasePipe[1];

  // The listing ends with "end"; a peer that dies early closes the pipe.
  std::string text;
  char buf[4096];
  ssize_t n;
  // Reads until "end\n" arrives or the pipe hits end of file. EINTR retries the read; any other
  // error stops reading, and the check below then reports it.
  while (text.find("end\n") == std::string::npos && (n = read(iorPipe[0], buf, sizeof buf)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  close(iorPipe[0]);
  size_t pos = 0, eol;
  // Every complete line of the form "name ior" goes into iors_. The "end" line has no space and is
  // skipped, and a trailing partial line without a newline is ignored.
  while ((eol = text.find('\n', pos)) != std::string::npos) {
    std::string line = text.substr(pos, eol - pos);
    pos = eol + 1;
    size_t space = line.find(' ');
    if (space != std::string::npos) iors_[line.substr(0, space)] = line.substr(space + 1);
  }
  // Without "end" the child is killed and reaped. Entries parsed from a partial listing stay in
  // iors_.
  if (text.find("end\n") == std::string::npos) {
    *error = "the peer process ended before it published its objects";
    Stop();
    return false;
  }
  return true;
}

void LoopbackPeer::Stop() {
  // Closing releaseWrite_ gives a listener blocked in read an end of file. The fields are then set
  // to -1 and pid_ is reset, so a second Stop does nothing.
  if (releaseWrite_ >= 0) close(releaseWrite_);
  if (enteredRead_ >= 0) close(enteredRead_);
  releaseWrite_ = enteredRead_ = -1;
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status;
    // waitpid reaps the killed child so that no zombie remains. It is retried only when a signal
    // interrupts it.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

std::string LoopbackPeer::Ior(const std::string& name) const {
  auto it = iors_.find(name);
  // Names not present in the listing give an empty string.
  return it == iors_.end() ? std::string() : it->second;
}

bool LoopbackPeer::WaitListenerEntered(int deadlineMs) {
  pollfd p{enteredRead_, POLLIN, 0};
  // Returns false on timeout, on a poll error, or when the pipe is closed, since the read then
  // returns 0. Each success consumes one byte, so each call matches exactly one started listener
  // operation.
  if (poll(&p, 1, deadlineMs) != 1) return false;
  char c;
  return read(enteredRead_, &c, 1) == 1;
}

void LoopbackPeer::ReleaseListener() {
  // Each byte releases exactly one blocked Block call in the peer. A failed write is not reported.
  char c = 'r';
  if (write(releaseWrite_, &c, 1) != 1) {
  }
}

LoopbackPeer& Peer() {
  // A function-local static is built on first use and shared by every test. Start must run on it
  // before the parent initialises its own ORB.
  static LoopbackPeer peer;
  return peer;
}

}  // namespace idltest
