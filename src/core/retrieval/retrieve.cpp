#include "retrieval/retrieve.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "app/clock.h"
#include "app/messages.h"
#include "app/settings.h"
#include "outline/itemowner.h"
#include "model/kestitem.h"
#include "retrieval/clientsocket.h"
#include "retrieval/request.h"
#include "retrieval/storedata.h"

namespace {

constexpr qint32 FirstBufferSize = 1000;
constexpr qint32 BufferGrowth = 18000;
// Room always left free before a read, so no read can reach past the buffer.
constexpr qint32 BufferMargin = 210;
constexpr qint64 ReadSize = 200;

TmyScheduler* SchedulerOf(const TmyOutlineItem* Item) {
  return Item->Owner() ? Item->Owner()->Scheduler.get() : nullptr;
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

QString TmyOutlineItem::SocketHostText() const {
  if (!Socket) return {};
  return Socket->Host().isEmpty() ? Socket->Address() : Socket->Host();
}

void TmyOutlineItem::RetrieveItem() {
  if (IsFolder || Path.isEmpty() || Retrieving) return;
  TmyScheduler* scheduler = SchedulerOf(this);
  if (!scheduler) return;
  try {
    try {
      Socket = scheduler->GrabSocket(this);
    } catch (const std::exception&) {
      ReportMessage("ERROR trying to grab a socket for " + Path);
    }
    if (!Socket) return;
    Socket->OnConnect = [this] { SockConnect(); };
    Socket->OnDisconnect = [this] { SockDisconnect(); };
    Socket->OnRead = [this] { SockRead(); };
    Socket->OnInfo = [this](int Code) { SocketInfo(Code); };
    Socket->OnOpenFailed = [this] {
      if (Retrieving) OpenFailed();
    };
    ResultCode = 0;
    const bool proxy = !Settings.hostHTTP.isEmpty();
    const QString host = proxy ? Settings.hostHTTP : ExtractHost(this);
    Socket->SetPort(proxy ? static_cast<quint16>(Settings.portHTTP) : ExtractPort(this));
    if (IsNumericAddress(host))
      Socket->SetAddress(host);
    else
      Socket->SetHost(host);
    if (Socket->Host().isEmpty() && Socket->Address().isEmpty()) {
      ShowRetrievalStatus("Error - Missing or incorrect host in path.", this);
      scheduler->ReturnSocket(Socket);
      Socket = nullptr;
      return;
    }
    try {
      SetRetrieving(true);
      RetrievalStarted = Clock().Now();
      Owner()->RotateImage();
      Owner()->RepaintRotatingImageNow();
      Socket->Open();
    } catch (const std::exception&) {
      if (Retrieving) OpenFailed();
    }
  } catch (const std::exception&) {
    ReportMessage("Error inside item retrieval routine.");
  }
}

void TmyOutlineItem::OpenFailed() {
  ShowRetrievalStatus("Could not open a connection to " + SocketHostText() + ".", this);
  ResultCode = -100;
  TClientSocket* socket = Socket;
  SockDisconnect();
  if (TmyScheduler* scheduler = SchedulerOf(this); scheduler && socket) scheduler->ReturnSocket(socket);
  Socket = nullptr;
}

void TmyOutlineItem::SockConnect() {
  if (!Retrieving || !Socket) return;
  BytesRead = 0;
  try {
    ReadBuffer = QByteArray(FirstBufferSize, '\0');
    ReadBufferSize = FirstBufferSize;
  } catch (const std::bad_alloc&) {
    ReportMessage("ERROR - Could not create temporary buffer.");
    ResultCode = -2;
    SockDisconnect();
    return;
  }
  try {
    Socket->SendText(HTTPRequest(this, ExtractURLPath(this)));
  } catch (const std::exception&) {
    ShowRetrievalStatus(
        "Connect error " + QString::number(Socket->LastError()) + " with " + ExtractHost(this) + ".", this);
    ResultCode = -1;
    SockDisconnect();
  }
}

void TmyOutlineItem::SockRead() {
  if (!Retrieving || !Socket) return;
  if (ReadBuffer.isEmpty()) {
    ShowRetrievalStatus("inside SockRead, should not have been nil.", this);
    ResultCode = -3;
    SockDisconnect();
    return;
  }
  qint64 count = 0;
  try {
    count = Socket->Receive(ReadBuffer.data() + BytesRead,
                            std::min<qint64>(ReadSize, ReadBufferSize - BytesRead));
  } catch (const std::exception&) {
    ShowRetrievalStatus("Receive ERROR " + QString::number(Socket->LastError()) + "...", this);
    ResultCode = -4;
    SockDisconnect();
    return;
  }
  BytesRead += static_cast<qint32>(count);
  if (BytesRead > LargestResponse) {
    // Set before the box opens: events keep coming while it is on screen.
    ResultCode = -2;
    ReportMessage("XXX WARNING - In this early release, you should not point to pages bigger than 50K. (" +
                  Path + ")");
    SockDisconnect();
    return;
  }
  ShowRetrievalStatus("Received " + QString::number(BytesRead) + " bytes from " + SocketHostText() + "...",
                      this);
  if (BytesRead < ReadBufferSize - BufferMargin) return;
  try {
    ReadBuffer.resize(ReadBufferSize + BufferGrowth, '\0');
    ReadBufferSize += BufferGrowth;
  } catch (const std::bad_alloc&) {
    ReportMessage("ERROR - could not get more memory for temporary buffer.");
    // Going on would mean reading past the buffer.
    ResultCode = -2;
    SockDisconnect();
  }
}

void TmyOutlineItem::SockDisconnect() {
  if (Disconnecting) return;
  Disconnecting = true;
  if (FOwner) {
    try {
      LastRetrieved = Clock().Now();
      if (BytesRead > 0 && !ReadBuffer.isEmpty() && ResultCode == 0) {
        try {
          StoreData(ReadBuffer, BytesRead, this);
        } catch (const std::exception&) {
          ReportMessage("ERROR in storing data.");
        }
      }
      ReadBuffer = QByteArray();
      if (Socket) Socket->Close();
      SocketInfo(7);
      if (Retrieving) SetRetrieving(false);
    } catch (const std::exception&) {
      ReportMessage("Error in disconnecting socket for " + Path);
    }
    if (ViewerCount > 0) FOwner->RefreshDataWindows(this);
    if (TmyScheduler* scheduler = SchedulerOf(this); scheduler && scheduler->IsUntilChanged(this))
      scheduler->AddToQueue(this);
  }
  Disconnecting = false;
}

void TmyOutlineItem::SocketInfo(int Code) {
  if (!Socket) return;
  const QString host = SocketHostText();
  switch (Code) {
    case 0:
      ShowRetrievalStatus("Inactive socket... ", this);
      break;
    case 1:
      ShowRetrievalStatus("Looking up host " + host + "...", this);
      break;
    case 2:
      ShowRetrievalStatus("Connecting to " + host + "...", this);
      break;
    case 3:
      ShowRetrievalStatus("Connected to " + host + "...", this);
      break;
    case 4:
      ShowRetrievalStatus("Listening on port " + QString::number(Socket->PeerPort()) + "...", this);
      break;
    case 5:
      ShowRetrievalStatus("Receiving from " + host + "...", this);
      break;
    case 6:
      ShowRetrievalStatus("Sending to " + host + "...", this);
      break;
    case 7:
      if (TmyScheduler* scheduler = SchedulerOf(this)) {
        scheduler->ReturnSocket(Socket);
        ShowRetrievalStatus("Closed connection.", this);
      }
      Socket = nullptr;
      break;
    case 8:
      ShowRetrievalStatus("Ran out of time with " + host + "...", this);
      break;
    default:
      ShowRetrievalStatus(Title + " Unknown socket info code.", this);
  }
}
