#include "retrieval/retrieve.h"

#include <algorithm>
#include <memory>

#include "app/clock.h"
#include "app/messages.h"
#include "app/outcome.h"
#include "app/settings.h"
#include "model/itemowner.h"
#include "retrieval/clientsocket.h"
#include "retrieval/request.h"
#include "retrieval/schedulr.h"
#include "retrieval/storedata.h"

namespace {

constexpr qint32 FirstBufferSize = 1000;
constexpr qint32 BufferGrowth = 18000;
// Room always left free before a read, so no read can reach past the buffer.
constexpr qint32 BufferMargin = 210;
constexpr qint64 ReadSize = 200;

// What the batch log says of a retrieval that stored nothing.
QString FailureText(int Code, qint32 BytesRead) {
  if (Code == 2) return QStringLiteral("stopped before the page was received.");
  if (Code == 0 && BytesRead == 0) return QStringLiteral("the server sent nothing.");
  return RetrievalErrorText(Code);
}

}  // namespace

QString RetrievalErrorText(int Code) {
  switch (Code) {
    case -1:
      return QStringLiteral("Could not make a connection.");
    case -2:
      return QStringLiteral("Could not allocate memory.");
    case -3:
      return QStringLiteral("Nil pointer while reading data.");
    case -4:
      return QStringLiteral("Could not read data.");
    case -100:
      return QStringLiteral("Could not open socket; host name may be wrong.");
    default:
      return QStringLiteral("Unknown error.");
  }
}

void RetrieveItem(TmyOutlineItem* Item) {
  if (!Item->Retrieval) Item->Retrieval = std::make_unique<TRetrieval>(Item);
  static_cast<TRetrieval&>(*Item->Retrieval).RetrieveItem();
}

QString TRetrieval::SocketHostText() const {
  if (!Socket) return {};
  return Socket->Host().isEmpty() ? Socket->Address() : Socket->Host();
}

void TRetrieval::RetrieveItem() {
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
    Item->ResultCode = 0;
    const bool proxy = !Settings.hostHTTP.isEmpty();
    const QString host = proxy ? Settings.hostHTTP : ExtractHost(Item);
    Socket->SetPort(proxy ? static_cast<quint16>(Settings.portHTTP) : ExtractPort(Item));
    if (IsNumericAddress(host))
      Socket->SetAddress(host);
    else
      Socket->SetHost(host);
    if (Socket->Host().isEmpty() && Socket->Address().isEmpty()) {
      ShowRetrievalStatus("Error - Missing or incorrect host in path.", Item);
      scheduler->ReturnSocket(Socket);
      Socket = nullptr;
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

void TRetrieval::StopRetrieving() {
  if (!Item->Retrieving || Disconnecting) return;
  Guarded("ERROR while trying SockDisconnect inside StopRetrieving.", [&] {
    if (TmyScheduler* scheduler = Item->Scheduler()) scheduler->RemoveUntilChanged(Item);
    Item->ResultCode = 2;
    SockDisconnect();
  });
}

void TRetrieval::OpenFailed() {
  ShowRetrievalStatus("Could not open a connection to " + SocketHostText() + ".", Item);
  Item->ResultCode = -100;
  TClientSocket* socket = Socket;
  SockDisconnect();
  if (TmyScheduler* scheduler = Item->Scheduler(); scheduler && socket) scheduler->ReturnSocket(socket);
  Socket = nullptr;
}

void TRetrieval::SockConnect() {
  if (!Item->Retrieving || !Socket) return;
  Item->BytesRead = 0;
  const auto failed = [this](qint16 Code) {
    Item->ResultCode = Code;
    SockDisconnect();
  };
  if (!Guarded(
          "ERROR - Could not create temporary buffer.",
          [&] {
            ReadBuffer = QByteArray(FirstBufferSize, '\0');
            ReadBufferSize = FirstBufferSize;
          },
          [&] { failed(-2); }))
    return;
  Guarded(
      QString(), [&] { Socket->SendText(HTTPRequest(Item, ExtractURLPath(Item))); },
      [&] {
        ShowRetrievalStatus(
            "Connect error " + QString::number(Socket->LastError()) + " with " + ExtractHost(Item) + ".",
            Item);
        failed(-1);
      });
}

void TRetrieval::SockRead() {
  if (!Item->Retrieving || !Socket) return;
  if (ReadBuffer.isEmpty()) {
    ShowRetrievalStatus("inside SockRead, should not have been nil.", Item);
    Item->ResultCode = -3;
    SockDisconnect();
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
            Item->ResultCode = -4;
            SockDisconnect();
          }))
    return;
  Item->BytesRead += static_cast<qint32>(count);
  if (TmyScheduler* scheduler = Item->Scheduler(); scheduler && count > 0) scheduler->NoteProgress();
  if (Item->BytesRead > LargestResponse) {
    // Set before the box opens: events keep coming while it is on screen.
    Item->ResultCode = -2;
    ReportMessage("XXX WARNING - In this early release, you should not point to pages bigger than 50K. (" +
                  Item->Path + ")");
    SockDisconnect();
    return;
  }
  ShowRetrievalStatus(
      "Received " + QString::number(Item->BytesRead) + " bytes from " + SocketHostText() + "...", Item);
  if (Item->BytesRead < ReadBufferSize - BufferMargin) return;
  Guarded(
      "ERROR - could not get more memory for temporary buffer.",
      [&] {
        ReadBuffer.resize(ReadBufferSize + BufferGrowth, '\0');
        ReadBufferSize += BufferGrowth;
      },
      [&] {
        // Going on would mean reading past the buffer.
        Item->ResultCode = -2;
        SockDisconnect();
      });
}

void TRetrieval::SockDisconnect() {
  if (Disconnecting) return;
  Disconnecting = true;
  if (TItemOwner* owner = Item->Owner()) {
    Guarded("Error in disconnecting socket for " + Item->Path, [&] {
      Item->LastRetrieved = Clock().Now();
      owner->LastRetrievedChanged(Item);
      if (Item->BytesRead > 0 && !ReadBuffer.isEmpty() && Item->ResultCode == 0)
        Guarded("ERROR in storing data.", [&] { StoreData(ReadBuffer, Item->BytesRead, Item); });
      else
        TellBatchLog(Item->Path + ": " + FailureText(Item->ResultCode, Item->BytesRead));
      ReadBuffer = QByteArray();
      if (Socket) Socket->Close();
      SocketInfo(7);
      if (Item->Retrieving) Item->SetRetrieving(false);
    });
    if (Item->ViewerCount > 0) owner->RefreshDataWindows(Item);
    if (TmyScheduler* scheduler = Item->Scheduler(); scheduler && scheduler->IsUntilChanged(Item))
      scheduler->AddToQueue(Item);
  }
  Disconnecting = false;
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
