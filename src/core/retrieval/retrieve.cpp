#include "retrieval/retrieve.h"

#include <QUrl>
#include <algorithm>
#include <charconv>
#include <memory>

#include "app/clock.h"
#include "app/httpstatus.h"
#include "app/messages.h"
#include "app/outcome.h"
#include "app/settings.h"
#include "app/texthelpers.h"
#include "cache/cachefile.h"
#include "model/itemowner.h"
#include "retrieval/clientsocket.h"
#include "retrieval/schedulr.h"
#include "retrieval/storedata.h"

namespace {

constexpr qint32 FirstBufferSize = 1000;
constexpr qint32 BufferGrowth = 18000;
// Beyond the first steps the buffer grows by half, so a page of megabytes is not copied a hundred times.
constexpr qint32 SteadyGrowthFrom = 100000;
// Room always left free before a read, so no read can reach past the buffer.
constexpr qint32 BufferMargin = 210;
constexpr qint64 ReadSize = 200;

// Built in one piece: this caption is set for every 200 bytes received.
QString ReceivedCaption(qint32 Bytes, const QString& Host) {
  char digits[12];
  const char* end = std::to_chars(digits, digits + sizeof digits, Bytes).ptr;
  QString text;
  text.reserve(24 + (end - digits) + Host.size());
  text.append(QLatin1String("Received ")).append(QLatin1String(digits, end));
  text.append(QLatin1String(" bytes from ")).append(Host).append(QLatin1String("..."));
  return text;
}
constexpr int MostRedirects = 5;
constexpr qsizetype LongestLocation = 8192;

bool IsRedirect(int Code) {
  return Code == 301 || Code == 302 || Code == 303 || Code == 307 || Code == 308;
}

QString TooLargeWarning(const QString& Path) {
  const qint32 limit = LargestResponse();
  const QString size = limit % 1000 == 0 ? QString::number(limit / 1000) + QLatin1Char('K')
                                         : QString::number(limit) + " bytes";
  return "XXX WARNING - In this early release, you should not point to pages bigger than " + size + ". (" +
         Path + ")";
}

// What the batch log says of a retrieval that stored nothing.
QString FailureText(const TmyOutlineItem* Item) {
  if (Item->Outcome() == TRetrievalOutcome::Stopped)
    return QStringLiteral("stopped before the page was received.");
  if (Item->Outcome() == TRetrievalOutcome::NoFailure && Item->BytesRead == 0)
    return QStringLiteral("the server sent nothing.");
  return RetrievalErrorText(Item->Outcome(), Item->ResultReason);
}

}  // namespace

qint32 LargestResponse() {
  return Settings.MaxPageSize;
}

QString RetrievalOutcome(const TmyOutlineItem* Item) {
  if (Item->Retrieving) return {};
  if (IsFailure(Item->Outcome())) return RetrievalErrorText(Item->Outcome(), Item->ResultReason);
  const qint16 stored = StoredStatusOf(Item);
  if (Item->Outcome() != TRetrievalOutcome::NoFailure || stored == 0 || (stored >= 200 && stored <= 299))
    return {};
  const TStatusLine status = ParseStatusLine(Item->Data);
  return status.Code == stored ? status.Text() : "HTTP " + QString::number(stored);
}

void RetrieveItem(TmyOutlineItem* Item, bool ByUser) {
  if (!Item->Retrieval) Item->Retrieval = std::make_unique<TRetrieval>(Item);
  static_cast<TRetrieval&>(*Item->Retrieval).RetrieveItem(ByUser);
}

QString TRetrieval::SocketHostText() const {
  if (!Socket) return {};
  return Socket->Host().isEmpty() ? Socket->Address() : Socket->Host();
}

void TRetrieval::RetrieveItem(bool ByUser) {
  if (Item->IsFolder || Item->Path.isEmpty() || Item->Retrieving) return;
  TmyScheduler* scheduler = Item->Scheduler();
  if (!scheduler) return;
  Guarded("Error inside item retrieval routine.", [&] {
    Guarded("ERROR trying to grab a socket for " + Item->Path, [&] { Socket = scheduler->GrabSocket(Item); });
    if (!Socket) return;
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
      if (Item->Retrieving) Failed(TRetrievalOutcome::TimedOut);
    };
    Item->SetOutcome(TRetrievalOutcome::NoFailure);
    Item->ResultReason.clear();
    Item->RetrievedFrom.clear();
    UserStarted = ByUser;
    Target = ParseAddress(Item->Path);
    TargetPath = Item->Path;
    Visited = {Target.Text()};
    if (!Aim()) {
      ShowRetrievalStatus("Error - Missing or incorrect host in path.", Item);
      scheduler->ReturnSocket(Socket);
      Socket = nullptr;
      return;
    }
    if (!Target.Valid()) {
      AddressNotValid();
      return;
    }
    Guarded(
        QString(),
        [&] {
          Item->SetRetrieving(true);
          Item->RetrievalStarted = Clock().Now();
          Item->Owner()->RotateImage();
          Item->Owner()->RepaintRotatingImageNow();
          Socket->Open();
        },
        [&] {
          if (Item->Retrieving) OpenFailed();
        });
  });
}

bool TRetrieval::Aim() {
  const bool proxy = !Settings.hostHTTP.isEmpty();
  const QString host = proxy ? Settings.hostHTTP : Target.Host;
  Socket->SetPort(proxy ? static_cast<quint16>(Settings.portHTTP) : static_cast<quint16>(Target.Port));
  if (IsNumericAddress(host))
    Socket->SetAddress(host);
  else
    Socket->SetHost(host);
  Socket->SetSecure(Target.Secure ? Target.Host : QString(), Settings.CAFile);
  Socket->SetTunnel(proxy && Target.Secure ? ConnectRequest(Target) : QByteArray());
  Socket->SetTimeout(Settings.TimeoutSeconds);
  // Through a proxy, an https address still needs a host of its own to ask the tunnel for.
  if (proxy && Target.Secure && Target.Host.isEmpty()) Target.Port = 0;
  return !Socket->Host().isEmpty() || !Socket->Address().isEmpty();
}

void TRetrieval::AddressNotValid() {
  // Never opened: the item keeps its copy and says why, and is not retried in a loop.
  Item->SetOutcome(TRetrievalOutcome::AddressNotValid);
  Item->LastRetrieved = Clock().Now();
  if (TmyScheduler* scheduler = Item->Scheduler()) scheduler->ReturnSocket(Socket);
  Socket = nullptr;
  TellOutcome();
  if (TItemOwner* owner = Item->Owner()) owner->RepaintOutline();
}

void TRetrieval::Open() {
  Guarded(
      QString(), [&] { Socket->Open(); },
      [&] {
        if (Item->Retrieving) OpenFailed();
      });
}

void TRetrieval::StopRetrieving() {
  if (!Item->Retrieving || Disconnecting) return;
  Guarded("ERROR while trying SockDisconnect inside StopRetrieving.", [&] {
    if (TmyScheduler* scheduler = Item->Scheduler()) scheduler->RemoveUntilChanged(Item);
    Item->SetOutcome(TRetrievalOutcome::Stopped);
    SockDisconnect();
  });
}

void TRetrieval::OpenFailed() {
  ShowRetrievalStatus("Could not open a connection to " + SocketHostText() + ".", Item);
  Item->SetOutcome(TRetrievalOutcome::OpenFailed);
  TClientSocket* socket = Socket;
  SockDisconnect();
  if (TmyScheduler* scheduler = Item->Scheduler(); scheduler && socket) scheduler->ReturnSocket(socket);
  Socket = nullptr;
}

void TRetrieval::Failed(TRetrievalOutcome Outcome, const QString& Reason) {
  Item->SetOutcome(Outcome);
  Item->ResultReason = Reason;
  SockDisconnect();
}

QByteArray TRetrieval::Conditions() {
  AskedConditionally = false;
  // Validators belong to the page asked for, not to one a redirect led to.
  if (!Settings.ConditionalRequests || Visited.size() > 1) return {};
  EnsureCacheLoaded(Item);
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
        const bool sameServer = first.Secure == Target.Secure &&
                                first.Host.compare(Target.Host, Qt::CaseInsensitive) == 0 &&
                                first.Port == Target.Port;
        Socket->SendText(HTTPRequest(Target, RequestPath(TargetPath, Target),
                                     sameServer ? Item->Access.get() : nullptr, Conditions()));
      },
      [&] {
        ShowRetrievalStatus(
            "Connect error " + QString::number(Socket->LastError()) + " with " + Target.Host + ".", Item);
        Failed(TRetrievalOutcome::RequestNotSent);
      });
}

void TRetrieval::SockRead() {
  if (!Item->Retrieving || !Socket) return;
  if (ReadBuffer.isEmpty()) {
    ShowRetrievalStatus("inside SockRead, should not have been nil.", Item);
    Failed(TRetrievalOutcome::NoBuffer);
    return;
  }
  qint64 count = 0;
  if (!Guarded(
          QString(),
          [&] {
            count = Socket->Receive(ReadBuffer.data() + Item->BytesRead,
                                    std::min<qint64>(ReadSize, ReadBufferSize - Item->BytesRead));
          },
          [&] {
            ShowRetrievalStatus("Receive ERROR " + QString::number(Socket->LastError()) + "...", Item);
            Failed(TRetrievalOutcome::ReceiveFailed);
          }))
    return;
  Item->BytesRead += static_cast<qint32>(count);
  if (TmyScheduler* scheduler = Item->Scheduler(); scheduler && count > 0) scheduler->NoteProgress();
  if (Item->BytesRead > LargestResponse()) {
    // Set before any box opens: events keep coming while it is on screen.
    Item->SetOutcome(TRetrievalOutcome::NoMemory);
    Item->ResultReason = "The page is bigger than " + QString::number(LargestResponse()) + " bytes.";
    const QString warning = TooLargeWarning(Item->Path);
    if (UserStarted)
      ReportMessage(warning);
    else
      ShowRetrievalStatus(warning, Item);
    SockDisconnect();
    return;
  }
  ShowRetrievalStatus(ReceivedCaption(Item->BytesRead, SocketHostText()), Item);
  if (Item->BytesRead < ReadBufferSize - BufferMargin) return;
  Guarded(
      "ERROR - could not get more memory for temporary buffer.",
      [&] {
        const qint32 growth = ReadBufferSize < SteadyGrowthFrom ? BufferGrowth : ReadBufferSize / 2;
        ReadBuffer.resize(ReadBufferSize + growth, '\0');
        ReadBufferSize += growth;
      },
      [&] {
        // Going on would mean reading past the buffer.
        Failed(TRetrievalOutcome::NoMemory);
      });
}

bool TRetrieval::Redirected(const QByteArray& Response) {
  if (!Settings.FollowRedirects || !IsRedirect(ParseStatusLine(Response).Code)) return false;
  const QByteArray location = HeaderValue(Response, "Location");
  // A redirect that names nowhere is kept as the page it is.
  if (location.isEmpty()) return false;
  if (location.size() > LongestLocation) {
    Item->SetOutcome(TRetrievalOutcome::AddressNotValid);
    Item->ResultReason = QStringLiteral("The redirect's address is too long.");
    return false;
  }
  const QUrl next = QUrl(Target.Text()).resolved(QUrl::fromEncoded(location));
  const QString scheme = next.scheme().toLower();
  if (!next.isValid() || (scheme != "http" && scheme != "https") || next.host().isEmpty()) {
    Item->SetOutcome(TRetrievalOutcome::AddressNotValid);
    Item->ResultReason = "The redirect leads to " + QString::fromLatin1(location.left(200)) + ".";
    return false;
  }
  const QString nextPath = next.toString(QUrl::FullyEncoded);
  const TAddress address = ParseAddress(nextPath);
  if (std::find(Visited.begin(), Visited.end(), address.Text()) != Visited.end() ||
      static_cast<int>(Visited.size()) > MostRedirects) {
    Item->SetOutcome(TRetrievalOutcome::TooManyRedirects);
    return false;
  }
  Visited.push_back(address.Text());
  Target = address;
  TargetPath = nextPath;
  Item->RetrievedFrom = nextPath;
  return true;
}

void TRetrieval::SockDisconnect() {
  if (Disconnecting) return;
  Disconnecting = true;
  if (TItemOwner* owner = Item->Owner()) {
    bool hop = false;
    Guarded("Error in disconnecting socket for " + Item->Path, [&] {
      Item->LastRetrieved = Clock().Now();
      owner->LastRetrievedChanged(Item);
      bool kept = false;
      if (Item->BytesRead > 0 && !ReadBuffer.isEmpty() && Item->Outcome() == TRetrievalOutcome::NoFailure) {
        const QByteArray response = ReadBuffer.left(Item->BytesRead);
        if (Redirected(response)) {
          hop = true;
          return;
        }
        if (Item->Outcome() == TRetrievalOutcome::NoFailure) {
          if (AskedConditionally && ParseStatusLine(response).Code == 304 && !Item->Data.isEmpty()) {
            // Not modified: the copy we hold is the page.
            Item->Changed = false;
            Item->ChangePos = 0;
          } else {
            Guarded("ERROR in storing data.", [&] { StoreData(ReadBuffer, Item->BytesRead, Item); });
          }
          kept = true;
        }
      }
      if (!kept) TellBatchLog(Item->Path + ": " + FailureText(Item));
      ReadBuffer = QByteArray();
      if (Socket) Socket->Close();
      SocketInfo(7);
      if (Item->Retrieving) Item->SetRetrieving(false);
    });
    if (hop) {
      Disconnecting = false;
      ReadBuffer = QByteArray();
      Item->BytesRead = 0;
      ShowRetrievalStatus("Redirected to " + TargetPath, Item);
      if (Aim() && Target.Valid())
        Open();
      else
        Failed(TRetrievalOutcome::AddressNotValid);
      return;
    }
    TellOutcome();
    if (Item->ViewerCount > 0) owner->RefreshDataWindows(Item);
    if (TmyScheduler* scheduler = Item->Scheduler(); scheduler && scheduler->IsUntilChanged(Item))
      scheduler->AddToQueue(Item);
    owner->RetrievalEnded(Item);
  }
  Disconnecting = false;
}

void TRetrieval::TellOutcome() {
  const QString outcome = RetrievalOutcome(Item);
  if (outcome.isEmpty()) return;
  const QString text = outcome + "    " + (Item->RetrievedFrom.isEmpty() ? Item->Path : Item->RetrievedFrom);
  ShowRetrievalStatus(text, Item);
  if (TItemOwner* owner = Item->Owner(); owner && owner->GetStatusItem() == Item)
    owner->SetStatusText(ShortStr(text));
}

void TRetrieval::SocketInfo(int Code) {
  if (!Socket) return;
  const QString host = SocketHostText();
  switch (Code) {
    case 0:
      ShowRetrievalStatus("Inactive socket... ", Item);
      break;
    case 1:
      ShowRetrievalStatus("Looking up host " + host + "...", Item);
      break;
    case 2:
      ShowRetrievalStatus("Connecting to " + host + "...", Item);
      break;
    case 3:
      ShowRetrievalStatus("Connected to " + host + "...", Item);
      break;
    case 4:
      ShowRetrievalStatus("Listening on port " + QString::number(Socket->PeerPort()) + "...", Item);
      break;
    case 5:
      ShowRetrievalStatus("Receiving from " + host + "...", Item);
      break;
    case 6:
      ShowRetrievalStatus("Sending to " + host + "...", Item);
      break;
    case 7:
      if (TmyScheduler* scheduler = Item->Scheduler()) {
        scheduler->ReturnSocket(Socket);
        ShowRetrievalStatus("Closed connection.", Item);
      }
      Socket = nullptr;
      break;
    case 8:
      ShowRetrievalStatus("Ran out of time with " + host + "...", Item);
      break;
    default:
      ShowRetrievalStatus(Item->Title + " Unknown socket info code.", Item);
  }
}
