#pragma once
// The retrieval of one page item over a socket lent by the scheduler: the item's running retrieval, with
// the handlers of the socket's events that carry it to its end, and the texts of its outcome.
#include <QByteArray>
#include <QString>

#include "model/kestitem.h"

class TClientSocket;

// A response may hold this many bytes; one more ends the retrieval.
inline constexpr qint32 LargestResponse = 50000;

// The text of a retrieval's ResultCode, as the data window shows a failure.
QString RetrievalErrorText(int Code);

// Starts the item's retrieval at once, not through the scheduler's queue.
void RetrieveItem(TmyOutlineItem* Item);

class TRetrieval : public TRunningRetrieval {
 public:
  explicit TRetrieval(TmyOutlineItem* AItem) : Item(AItem) {}

  void RetrieveItem();
  void StopRetrieving() override;
  void SockConnect();
  void SockRead();
  // Ends the retrieval: stores a complete response, gives the socket back, and queues an item that is
  // retrieved until it changes once more.
  void SockDisconnect();
  void SocketInfo(int Code);

  TClientSocket* Socket = nullptr;  // lent by the scheduler's pool, not owned
  QByteArray ReadBuffer;
  qint32 ReadBufferSize = 0;

 private:
  void OpenFailed();
  QString SocketHostText() const;

  TmyOutlineItem* Item;
  bool Disconnecting = false;  // a box shown while ending must not end the retrieval a second time
};
