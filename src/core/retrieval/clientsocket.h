#pragma once
// The client socket every retrieval runs on, a small layer on the system's non-blocking sockets. It keeps
// the order the retrieval relies on: info 1 and 2 while opening, info 3 and then the connect event once
// the attempt has completed (also when it failed: the failure then shows in the send), a read event while
// bytes wait and again while bytes remain after a read, and the disconnect event followed by info 7 when
// the peer closes. A connection the peer resets instead shows as a failing receive once the bytes before
// the reset have been taken. Host names are looked up without blocking; a lookup that fails ends in the
// open-failed event. A name's addresses are tried IPv4 first, each after the one before was refused,
// unreachable or not connected in time; only the last one's failure is reported. Every event reaches its
// handler through the event loop, one at a time; an event that falls due while one of this socket's handlers
// runs (a message box is open, say) waits until that handler has returned.
//
// A secure socket speaks TLS once connected (through a proxy's tunnel first, when one is asked for):
// info 3 and the connect event come only once the handshake is done, and a handshake or certificate
// that fails ends in the secure-failed event instead; a reset still shows as a failing receive and the
// peer's end as the disconnect event. With a time-out, a connection not made or a silence of that many
// seconds ends in info 8 and the timed-out event; so does an open still under way when its deadline
// passes, however steadily bytes arrive.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TTlsSession;

class TClientSocket : public QObject {
  Q_OBJECT
 public:
  explicit TClientSocket(QObject* Parent = nullptr);
  ~TClientSocket() override;

  // Setting one of Host and Address clears the other; Address (IPv4 or IPv6) is used without a lookup.
  // A name is given in ASCII, as it is looked up.
  const QString& Host() const { return FHost; }
  void SetHost(const QString& Name);
  const QString& Address() const { return FAddress; }
  void SetAddress(const QString& Numeric);
  quint16 Port() const { return FPort; }
  void SetPort(quint16 Port) { FPort = Port; }
  // For the next open: TLS with the server named (an empty name: plain), its certificate checked
  // against the system's roots and the bundle CAFile (empty: none).
  void SetSecure(const QString& ServerName, const QString& CAFile);
  // For the next open: what asks the proxy for a tunnel before anything else is said (empty: none).
  void SetTunnel(const QByteArray& ConnectRequest) { FTunnel = ConnectRequest; }
  // For the next open: seconds of silence that end it, 0 for none.
  void SetTimeout(int Seconds) { FTimeout = Seconds; }
  // For the next open: the open ends that many seconds after the tick given, 0 for never. The tick is
  // the caller's, so one deadline can span several opens.
  void SetDeadline(uint32_t FromTick, int Seconds) {
    FDeadlineFrom = FromTick;
    FDeadline = Seconds;
  }
  bool PastDeadline() const;

  std::function<void()> OnConnect;
  std::function<void()> OnRead;
  std::function<void()> OnDisconnect;
  std::function<void(int Code)> OnInfo;
  std::function<void()> OnOpenFailed;
  std::function<void()> OnSecureFailed;  // the reason is in SecureFailure
  std::function<void()> OnTunnelRefused;
  std::function<void()> OnTimedOut;
  void ClearHandlers();

  // Starts the connection and returns at once; throws std::runtime_error naming the failure when it
  // cannot even start (no host, an address that is no address, no socket to be had).
  void Open();
  // Throws std::runtime_error when the connection was never made or has failed.
  void SendText(const QByteArray& Bytes);
  // Takes at most MaxCount waiting bytes; 0 when none wait. Throws std::runtime_error when receiving
  // failed (the connection was reset), after closing.
  qint64 Receive(char* Buffer, qint64 MaxCount);
  // Harmless when already closed; drops every event not yet delivered.
  void Close();

  // The port of the connection's peer, 0 when there is none.
  quint16 PeerPort() const;
  // The system's error number of the last failure, 0 when there was none.
  int LastError() const { return FLastError; }
  // Why the last secure open failed, in the words of the TLS library.
  const QString& SecureFailure() const { return FSecureFailure; }
  // Lookups never block here, so no blocking call of ours is ever under way.
  static bool BlockingCallInProgress() { return false; }

  // While set, every name is looked up here instead of by the system's resolver (an empty list: no
  // such host), so tests name hosts of their own without touching the machine's hosts file.
  using TLookup = std::function<QList<QHostAddress>(const QString& Name)>;
  static void OverrideLookup(TLookup Lookup);

 private:
  enum class TEvent { Info, Connect, Read, Disconnect, OpenFailed, SecureFailed, TunnelRefused, TimedOut };
  struct TPending {
    TEvent Kind;
    int Code = 0;
  };

  // The delivery of events, one at a time through the event loop.
  void Post(TEvent Kind, int Code = 0);
  void PostRead();
  void Deliver();
  void Dispatch(const TPending& Event);
  // Opening: the lookup and the connect, one address after the other.
  void LookedUp(const QList<QHostAddress>& Addresses);
  // 0 when an attempt is under way, otherwise the error number that kept the last address from starting.
  int ConnectNext();
  void MoveOn();
  bool MayMoveOn() const;
  // 0 when the attempt is under way, otherwise the error number that kept it from starting.
  int StartConnect(const QHostAddress& Target);
  void Writable();
  void ConnectDone(int Error);
  void Opened(int Error);
  void FailOpen(TEvent Kind);
  void StopOpening();
  // The secure way in: the proxy's tunnel, then the TLS handshake.
  void StartTunnel();
  void ReadTunnel();
  void StartTls();
  void StepHandshake();
  // The bytes once connected, and the peer's end.
  void Readable();
  void ReadPlain(char* Chunk, qsizetype Room);
  void ReadSecure(char* Chunk, qsizetype Room);
  void AfterRead(qint64 WaitingBefore);
  void FinishAfterPeer();
  qsizetype Waiting() const { return Ahead.size() - AheadStart; }
  // What every stage shares: the descriptor's notifiers and the watch for silence.
  void WantReads();
  void WantWrites();
  void DropDescriptor();
  void Touch();
  void Watch();

  QString FHost;
  QString FAddress;
  quint16 FPort = 0;
  int FLastError = 0;
  QString FServerName;  // empty: plain
  QString FCAFile;
  QByteArray FTunnel;
  int FTimeout = 0;
  uint32_t FDeadlineFrom = 0;
  int FDeadline = 0;
  QString FSecureFailure;
  std::unique_ptr<TTlsSession> Tls;
  QByteArray TunnelAnswer;
  QTimer Watchdog;
  uint32_t LastActivity = 0;
  int Fd = -1;
  std::vector<QHostAddress> Candidates;  // the addresses of this open, in the order they are tried
  size_t NextCandidate = 0;
  std::unique_ptr<QSocketNotifier> ReadNotifier;
  std::unique_ptr<QSocketNotifier> WriteNotifier;
  // Bytes taken from the system; those from AheadStart on are not yet received by the handler.
  QByteArray Ahead;
  qsizetype AheadStart = 0;
  unsigned Generation = 0;  // a lookup answers only the open that asked for it
  std::deque<TPending> Pending;
  bool DeliveryPosted = false;
  bool InHandler = false;
  bool ReadQueued = false;
  bool Opening = false;  // between Open and the connect or open-failed event
  bool ConnectingSignalled = false;
  bool Connected = false;   // the connection was made during this open
  bool PeerGone = false;    // the peer closed its side
  bool Reset = false;       // receiving failed
  bool Finished = false;    // the end after the peer left has been queued
  bool Tunnelling = false;  // waiting for the proxy's answer to the tunnel request
  bool Handshaking = false;
};
