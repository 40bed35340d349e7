#pragma once
// The retrieval of one page item over a socket lent by the scheduler: the item's running retrieval, with
// the handlers of the socket's events that carry it to its end, and what its outcome tells.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "model/kestitem.h"
#include "retrieval/request.h"

class TClientSocket;
struct TResponseHead;
struct TRenderResult;

// The largest response taken, as the settings have it.
qint32 LargestResponse();

// Why the item's last retrieval did not give a good page: the failure with its reason, or the status of
// a stored copy that is not 2xx ("HTTP 404 Not Found"); empty when it did, or when it was stopped.
QString RetrievalOutcome(const TmyOutlineItem* Item);

// What a run tells of a retrieval that did not end with a good page, in the words of the batch log
// ("stopped before the page was received.", "HTTP 404 Not Found"); empty when it did.
QString RetrievalFailure(const TmyOutlineItem* Item);

// Starts the item's retrieval at once, not through the scheduler's queue. Only a retrieval the user
// started on this one item may put a failure into a box; every other one leaves it to the item's mark
// and the status caption, so that nothing waits behind a box.
void RetrieveItem(TmyOutlineItem* Item, bool ByUser = false);

// Whether the item's page is rendered by the browser: as its own rule says, else as Render/Pages.
bool RendersWithBrowser(const TmyOutlineItem* Item);

class TRetrieval : public TRunningRetrieval {
 public:
  explicit TRetrieval(TmyOutlineItem* AItem) : Item(AItem) {}

  void RetrieveItem(bool ByUser);
  void StopRetrieving() override;
  void SockConnect();
  void SockRead();
  // Ends the retrieval: follows a redirect, or stores a complete response, gives the socket back, and
  // queues an item that is retrieved until it changes once more.
  void SockDisconnect();
  void SocketInfo(int Code);

  TClientSocket* Socket = nullptr;  // lent by the scheduler's pool, not owned
  int RenderSlot = -1;              // the pool's slot a rendered retrieval holds without its socket
  quint64 RenderNumber = 0;         // the renderer's number of the render under way
  QByteArray ReadBuffer;
  qint32 ReadBufferSize = 0;

 private:
  // Points the socket at the target (or the proxy); false, with the socket given back, when the
  // target names no host.
  bool Aim();
  void Open();
  void OpenFailed();
  void Failed(TRetrievalOutcome Outcome, const QString& Reason = QString());
  // The retrieval ends before it starts, with that outcome.
  void Refused(TRetrievalOutcome Outcome, const QString& Reason = QString());
  // Refuses a target that names no host or is not valid; true when it did.
  bool RefusedTarget(bool NamesHost);
  // What every retrieval sets out from, and marks once it is under way.
  void SetOut(bool ByUser);
  void MarkRetrieving();
  // The rendered retrieval, in place of the socket's: it ends through SockDisconnect as a read does.
  void RetrieveRendered(bool ByUser);
  void Rendered(const TRenderResult& Result);
  // Stops the render, if one is under way, and gives the slot back.
  void EndRendering();
  // The response is a redirect to follow: the target moves on (true), or the redirect fails the
  // retrieval (false, the outcome set). False with no failure when it is no redirect to follow.
  bool Redirected(const QByteArray& Response);
  QByteArray Conditions();
  // A response that is no redirect: kept as the page, or refused with the outcome set.
  void Keep(const QByteArray& Received, const TResponseHead& Head);
  void TellOutcome();
  QString SocketHostText() const;

  TmyOutlineItem* Item;
  TAddress Target;
  QString TargetPath;  // the path as typed, or the address redirected to
  std::vector<QString> Visited;
  bool UserStarted = false;
  uint32_t StartTick = 0;
  qint32 MaxSeconds = 0;
  bool AskedConditionally = false;
  bool Disconnecting = false;  // a box shown while ending must not end the retrieval a second time
};
