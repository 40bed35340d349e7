#pragma once
// Which DevTools endpoint on 127.0.0.1 is a browser of ours to talk to. Anything may listen on a port of
// this machine, so an endpoint counts only when it proves to be the browser: the one on the program's
// own profile by the websocket path its DevToolsActivePort names, one the user started with DebugPort
// by answering as a DevTools endpoint at all.
#include <QString>
#include <optional>

// The port and websocket path a browser wrote into its profile's DevToolsActivePort.
struct TActivePort {
  qint32 Port = 0;
  QString SocketPath;
};
// The contents of a DevToolsActivePort; none when they are not a port and a browser websocket path.
std::optional<TActivePort> ParseActivePort(const QByteArray& Contents);

// A browser runs on the program's own profile: its SingletonLock names this host and a running process.
bool OwnBrowserRuns();

// The endpoint found, or none with what went wrong (empty when nothing was there to go wrong).
struct TEndpoint {
  qint32 Port = 0;
  QString Problem;
};
// The own browser's endpoint first, then DebugPort's. Something other than a browser on DebugPort is
// told once a session.
TEndpoint FindEndpoint();
