// A session manager of the X11 session protocol (XSMP) for two moments of a session. It
// listens, prints its address (for SESSION_MANAGER) on standard output, and takes one client.
// On SIGUSR2 it asks that client to save itself for a checkpoint, which ends nothing; on
// SIGUSR1 to save itself for a shutdown, as a logout does, and once the client is done, tells
// it to die. It ends when the client has gone, with 0 when the client went through a
// checkpoint and then the whole end of the session, else 1.
//   session_manager
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

volatile std::sig_atomic_t g_logout = 0;
volatile std::sig_atomic_t g_checkpoint = 0;
extern "C" void OnSignal(int signal) { (signal == SIGUSR1 ? g_logout : g_checkpoint) = 1; }

struct Session {
  SmsConn client = nullptr;
  IceConn connection = nullptr;
  bool registered = false;
  bool checkpointAsked = false;
  bool checkpointSaved = false;
  bool asked = false;
  bool saved = false;
  bool toldToDie = false;
  bool closed = false;
};
Session g_session;

Status RegisterClient(SmsConn connection, SmPointer, char*) {
  char* id = SmsGenerateClientID(connection);
  SmsRegisterClientReply(connection, id);
  std::free(id);
  g_session.registered = true;
  std::fprintf(stderr, "session_manager: client registered\n");
  return 1;
}

void SaveYourselfDone(SmsConn connection, SmPointer, Bool success) {
  if (!g_session.asked) {
    g_session.checkpointSaved = success != 0;
    std::fprintf(stderr, "session_manager: the client saved itself for a checkpoint\n");
    return;
  }
  g_session.saved = success != 0;
  std::fprintf(stderr, "session_manager: the client saved itself (%s)\n",
               success ? "success" : "failure");
  SmsDie(connection);
  g_session.toldToDie = true;
}

void CloseConnection(SmsConn connection, SmPointer, int count, char** reasons) {
  SmFreeReasons(count, reasons);
  SmsCleanUp(connection);
  g_session.closed = true;
}

// Requests the protocol lets a client make, answered with nothing.
void InteractRequest(SmsConn, SmPointer, int) {}
void InteractDone(SmsConn, SmPointer, Bool) {}
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void SaveYourselfPhase2Request(SmsConn, SmPointer) {}
void SetProperties(SmsConn, SmPointer, int count, SmProp** properties) {
  for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
  std::free(properties);
}
void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
}
void GetProperties(SmsConn connection, SmPointer) { SmsReturnProperties(connection, 0, nullptr); }

Status NewClient(SmsConn connection, SmPointer, unsigned long* mask, SmsCallbacks* callbacks,
                 char**) {
  g_session.client = connection;
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
          SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
          SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
  callbacks->register_client.callback = RegisterClient;
  callbacks->interact_request.callback = InteractRequest;
  callbacks->interact_done.callback = InteractDone;
  callbacks->save_yourself_request.callback = SaveYourselfRequest;
  callbacks->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
  callbacks->save_yourself_done.callback = SaveYourselfDone;
  callbacks->close_connection.callback = CloseConnection;
  callbacks->set_properties.callback = SetProperties;
  callbacks->delete_properties.callback = DeleteProperties;
  callbacks->get_properties.callback = GetProperties;
  return 1;
}

// Every client on this machine may connect: the test runs in a scratch session of its own.
Bool AnyHost(char*) { return True; }

}  // namespace

int main() {
  char error[256] = "";
  if (!SmsInitialize("recallix-test", "1", NewClient, nullptr, AnyHost, sizeof error, error)) {
    std::fprintf(stderr, "session_manager: %s\n", error);
    return 2;
  }
  int count = 0;
  IceListenObj* listeners = nullptr;
  if (!IceListenForConnections(&count, &listeners, sizeof error, error) || count == 0) {
    std::fprintf(stderr, "session_manager: %s\n", error);
    return 2;
  }
  for (int i = 0; i < count; ++i) IceSetHostBasedAuthProc(listeners[i], AnyHost);
  char* address = IceComposeNetworkIdList(count, listeners);
  std::printf("%s\n", address);
  std::fflush(stdout);
  std::free(address);

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);
  sigaction(SIGUSR2, &action, nullptr);

  while (!g_session.closed) {
    if (g_checkpoint && g_session.registered && !g_session.checkpointAsked) {
      SmsSaveYourself(g_session.client, SmSaveBoth, False, SmInteractStyleNone, False);
      g_session.checkpointAsked = true;
      std::fprintf(stderr, "session_manager: asked the client to save itself for a checkpoint\n");
    }
    if (g_logout && g_session.checkpointSaved && !g_session.asked) {
      // A logout: save yourself, both your state and your data, for a shutdown, without
      // asking the user.
      SmsSaveYourself(g_session.client, SmSaveBoth, True, SmInteractStyleNone, False);
      g_session.asked = true;
      std::fprintf(stderr, "session_manager: asked the client to save itself\n");
    }
    std::vector<pollfd> fds;
    for (int i = 0; i < count; ++i)
      fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
    IceConn polled = g_session.connection;
    if (polled) fds.push_back({IceConnectionNumber(polled), POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) return 2;
    for (int i = 0; i < count; ++i) {
      if (!(fds[static_cast<std::size_t>(i)].revents & POLLIN) || g_session.connection) continue;
      IceAcceptStatus status;
      IceConn connection = IceAcceptConnection(listeners[i], &status);
      if (connection == nullptr) continue;
      IceConnectStatus state;
      while ((state = IceConnectionStatus(connection)) == IceConnectPending) {
        IceProcessMessages(connection, nullptr, nullptr);
      }
      if (state == IceConnectAccepted) {
        g_session.connection = connection;
      } else {
        IceCloseConnection(connection);
      }
    }
    if (polled && (fds.back().revents & (POLLIN | POLLHUP | POLLERR))) {
      if (IceProcessMessages(polled, nullptr, nullptr) == IceProcessMessagesIOError) {
        IceCloseConnection(polled);
        g_session.closed = true;
      }
    }
  }
  IceFreeListenObjs(count, listeners);
  const bool complete =
      g_session.checkpointSaved && g_session.asked && g_session.saved && g_session.toldToDie;
  std::fprintf(stderr, "session_manager: the client has gone%s\n",
               complete ? " after saving itself" : " before the end of the session");
  return complete ? 0 : 1;
}
