// What a retrieval takes in: the response into a receive buffer that grows with it, up to the largest
// taken, and the status texts of the bytes received and of what the socket says.
#include <algorithm>
#include <charconv>

#include "app/messages.h"
#include "app/settings.h"
#include "model/itemowner.h"
#include "retrieval/clientsocket.h"
#include "retrieval/responsedecode.h"
#include "retrieval/retrieve.h"
#include "retrieval/schedulr.h"

namespace {

constexpr qint32 BufferGrowth = 18000;
// Beyond the first steps the buffer grows by half, so a page of megabytes is not copied a hundred times.
constexpr qint32 SteadyGrowthFrom = 100000;
// Room always left free before a read, so no read can reach past the buffer.
constexpr qint32 BufferMargin = 210;
// What waits is taken in reads of up to 16 KB, so a page costs a few turns of the handler rather than one
// per 200 bytes.
constexpr qint64 ReadSize = 16384;

// Built in one piece: this caption is set for every read.
QString ReceivedCaption(qint32 Bytes, const QString& Host) {
  char digits[12];
  const char* end = std::to_chars(digits, digits + sizeof digits, Bytes).ptr;
  QString text;
  text.reserve(24 + (end - digits) + Host.size());
  text.append(QLatin1String("Received ")).append(QLatin1String(digits, end));
  text.append(QLatin1String(" bytes from ")).append(Host).append(QLatin1String("..."));
  return text;
}

QString TooLargeWarning(const QString& Path) {
  const qint32 limit = LargestResponse();
  const QString size = limit % 1000 == 0 ? QString::number(limit / 1000) + QLatin1Char('K')
                                         : QString::number(limit) + " bytes";
  return "XXX WARNING - In this early release, you should not point to pages bigger than " + size + ". (" +
         Path + ")";
}

}  // namespace

qint32 LargestResponse() {
  return Settings.MaxPageSize;
}

QString TRetrieval::SocketHostText() const {
  if (!Socket) return {};
  return Socket->Host().isEmpty() ? Socket->Address() : Socket->Host();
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
            // Never more than one byte past the largest response taken, which tells it is too large.
            count = Socket->Receive(ReadBuffer.data() + Item->BytesRead,
                                    std::min({ReadSize, qint64{ReadBufferSize} - Item->BytesRead,
                                              qint64{LargestResponse()} + 1 - Item->BytesRead}));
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
    Item->ResultReason = PageTooLargeReason(LargestResponse());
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
