// The start of a retrieval: the socket aimed at the target or the proxy, opened, and the request sent
// once it is connected.
#include "retrieval/retrieve.h"

#include <memory>

#include "app/clock.h"
#include "app/httpstatus.h"
#include "app/messages.h"
#include "app/outcome.h"
#include "app/settings.h"
#include "cache/cachefile.h"
#include "model/itemowner.h"
#include "retrieval/clientsocket.h"
#include "retrieval/schedulr.h"

namespace {

// SockRead grows the buffer once fewer than 210 bytes stay free. A first read that fills all 1000
// bytes is past the mark of 790, so the buffer goes to 1000 + 18000 = 19000 bytes.
constexpr qint32 FirstBufferSize = 1000;

}  // namespace

void RetrieveItem(TmyOutlineItem* Item, bool ByUser) {
  // Made at the item's first retrieval and used again for later ones. The cast is unchecked, so
  // Item->Retrieval must hold a TRetrieval.
  if (!Item->Retrieval) Item->Retrieval = std::make_unique<TRetrieval>(Item);
  static_cast<TRetrieval&>(*Item->Retrieval).RetrieveItem(ByUser);
}

void TRetrieval::RetrieveItem(bool ByUser) {
  if (Item->IsFolder || Item->Path.isEmpty() || Item->Retrieving) return;
  TmyScheduler* scheduler = Item->Scheduler();
  if (!scheduler) return;
  if (Item->CacheID == 0) {
    // Ids ran out: nothing retrieved could be stored.
    NoteExitCode(TExitCode::CacheNotWritten);
    Refused(TRetrievalOutcome::NotStored, QStringLiteral("the cache has no IDs left."));
    return;
  }
  if (RendersWithBrowser(Item)) {
    RetrieveRendered(ByUser);
    return;
  }
  Guarded("Error inside item retrieval routine.", [&] {
    Guarded("ERROR trying to grab a socket for " + Item->Path, [&] { Socket = scheduler->GrabSocket(Item); });
    if (!Socket) return;
    // The handlers capture this retrieval while the socket belongs to the pool. ReturnSocket
    // clears them, so they have to be set anew after each grab and before the socket is opened.
    Socket->OnConnect = [this] { SockConnect(); };
    Socket->OnDisconnect = [this] { SockDisconnect(); };
    Socket->OnRead = [this] { SockRead(); };
    Socket->OnInfo = [this](int Code) { SocketInfo(Code); };
    Socket->OnOpenFailed = [this] {
      if (Item->Retrieving) OpenFailed();
    };
    Socket->OnSecureFailed = [this] {
      if (Item->Retrieving) Failed(TRetrievalOutcome::SecureFailed, Socket->SecureFailure());
    };
    Socket->OnTunnelRefused = [this] {
      if (Item->Retrieving) Failed(TRetrievalOutcome::TunnelRefused);
    };
    Socket->OnTimedOut = [this] {
      if (!Item->Retrieving) return;
      Failed(TRetrievalOutcome::TimedOut,
             Socket->PastDeadline() ? "The page took longer than " + QString::number(MaxSeconds) + " seconds."
                                    : QString());
    };
    // Has to come before Aim, which reads the Target, StartTick and MaxSeconds set here.
    SetOut(ByUser);
    if (RefusedTarget(Aim())) return;
    Guarded(
        QString(),
        [&] {
          // Marked before opening, because SockConnect, SockRead and the failure handlers ignore
          // events while the item is not retrieving.
          MarkRetrieving();
          Socket->Open();
        },
        [&] {
          // A failure that has already ended the retrieval through a handler is not handled a
          // second time.
          if (Item->Retrieving) OpenFailed();
        });
  });
}

bool TRetrieval::RefusedTarget(bool NamesHost) {
  if (!NamesHost) {
    Refused(TRetrievalOutcome::AddressNotValid, QStringLiteral("It names no host."));
    ShowRetrievalStatus("Error - Missing or incorrect host in path.", Item);
    return true;
  }
  if (Target.Valid()) return false;
  Refused(TRetrievalOutcome::AddressNotValid, Target.Problem);
  return true;
}

void TRetrieval::SetOut(bool ByUser) {
  Item->SetOutcome(TRetrievalOutcome::NoFailure);
  Item->ResultReason.clear();
  Item->RetrievedFrom.clear();
  // The note told of the last comparison; one that fails or is answered 304 makes none of its own.
  Item->CompareNote.clear();
  UserStarted = ByUser;
  // Redirects and all: the deadline counts from here.
  StartTick = Clock().TickCount();
  // Copied, so a setting changed midway alters neither this retrieval's deadline nor the seconds
  // named in its time-out message.
  MaxSeconds = Settings.MaxSeconds;
  Target = ParseAddress(Item->Path);
  TargetPath = Item->Path;
  // Starts with the page's own address, so a size above 1 tells Conditions that a redirect was
  // followed.
  Visited = {Target.Text()};
}

void TRetrieval::MarkRetrieving() {
  Item->SetRetrieving(true);
  Item->RetrievalStarted = Clock().Now();
  Item->Owner()->RotateImage();
  Item->Owner()->RepaintRotatingImageNow();
}

bool TRetrieval::Aim() {
  const bool proxy = !Settings.hostHTTP.isEmpty();
  const QString host = proxy ? Settings.hostHTTP : Target.Host;
  Socket->SetPort(proxy ? static_cast<quint16>(Settings.portHTTP) : static_cast<quint16>(Target.Port));
  if (IsNumericAddress(host))
    Socket->SetAddress(host);
  else
    Socket->SetHost(host);
  // The secure name is the target's even when the connection goes to the proxy: TLS runs through
  // the tunnel to the target. Plain targets set it empty, as they do the tunnel request.
  Socket->SetSecure(Target.Secure ? Target.Host : QString(), Settings.CAFile);
  Socket->SetTunnel(proxy && Target.Secure ? ConnectRequest(Target) : QByteArray());
  Socket->SetTimeout(Settings.TimeoutSeconds);
  Socket->SetDeadline(StartTick, MaxSeconds);
  // Through a proxy the socket has a host even if the target has none, so the result below would
  // be true. The problem noted here leaves the refusal to RefusedTarget's validity test.
  if (proxy && Target.Secure && Target.Host.isEmpty() && Target.Valid())
    Target.Problem = QStringLiteral("A secure address through the proxy needs a host to ask the tunnel for.");
  return !Socket->Host().isEmpty() || !Socket->Address().isEmpty();
}

void TRetrieval::Open() {
  Guarded(
      QString(), [&] { Socket->Open(); },
      [&] {
        if (Item->Retrieving) OpenFailed();
      });
}

QByteArray TRetrieval::Conditions() {
  // Cleared first, so each early return leaves the request marked as unconditional.
  AskedConditionally = false;
  // Validators belong to the page asked for, not to one a redirect led to.
  if (!Settings.ConditionalRequests || Visited.size() > 1) return {};
  EnsureCacheLoaded(Item);
  // Only a stored success is worth confirming: after a 304 the stored copy is all there is to
  // show.
  if (Item->Data.isEmpty() || !ParseStatusLine(Item->Data).Success()) return {};
  QByteArray lines;
  if (const QByteArray tag = HeaderValue(Item->Data, "ETag"); !tag.isEmpty())
    lines += "If-None-Match: " + tag + "\r\n";
  if (const QByteArray modified = HeaderValue(Item->Data, "Last-Modified"); !modified.isEmpty())
    lines += "If-Modified-Since: " + modified + "\r\n";
  AskedConditionally = !lines.isEmpty();
  return lines;
}

void TRetrieval::SockConnect() {
  if (!Item->Retrieving || !Socket) return;
  // BytesRead is the offset at which SockRead writes, so it returns to zero with each new
  // connection's fresh buffer.
  Item->BytesRead = 0;
  if (!Guarded(
          "ERROR - Could not create temporary buffer.",
          [&] {
            ReadBuffer = QByteArray(FirstBufferSize, '\0');
            ReadBufferSize = FirstBufferSize;
          },
          [&] { Failed(TRetrievalOutcome::NoMemory); }))
    return;
  Guarded(
      QString(),
      [&] {
        // Credentials go only to the server they were given for, never to one a redirect names.
        const TAddress first = ParseAddress(Item->Path);
        // Scheme, host and port must all match. A redirect from http to https on the same host
        // changes the scheme, so the request goes out without credentials.
        const bool sameServer = first.Secure == Target.Secure &&
                                first.Host.compare(Target.Host, Qt::CaseInsensitive) == 0 &&
                                first.Port == Target.Port;
        Socket->SendText(HTTPRequest(Target, RequestPath(Target), sameServer ? Item->Access.get() : nullptr,
                                     Conditions()));
      },
      [&] {
        ShowRetrievalStatus(
            "Connect error " + QString::number(Socket->LastError()) + " with " + Target.Host + ".", Item);
        Failed(TRetrievalOutcome::RequestNotSent);
      });
}
