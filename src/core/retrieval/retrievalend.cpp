// How a retrieval ends: stopped, failed, or with a response that is a redirect to follow or a page to
// store; and what its outcome tells the status caption and the batch log.
#include <QUrl>
#include <algorithm>

#include "app/clock.h"
#include "app/httpstatus.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/texthelpers.h"
#include "cache/cachefile.h"
#include "model/itemowner.h"
#include "retrieval/botwall.h"
#include "retrieval/clientsocket.h"
#include "retrieval/responsedecode.h"
#include "retrieval/retrieve.h"
#include "retrieval/schedulr.h"
#include "retrieval/storedata.h"

namespace {

// Redirected tests this against the size of Visited before adding an address, so with five entries
// a sixth may still be added, but a seventh is refused. If the first entry is the address the item
// started from, that allows five hops.
constexpr int MostRedirects = 5;
constexpr qsizetype LongestLocation = 8192;

// The data window's note beside the copy the wall did not replace.
const char* const BotCheckNote =
    "not compared: the answer was a bot check, not the page; the earlier copy stays";

// 304 is left out because it answers a conditional request and names no new address; Keep deals
// with it.
bool IsRedirect(int Code) {
  return Code == 301 || Code == 302 || Code == 303 || Code == 307 || Code == 308;
}

}  // namespace

// Covers two endings for which it has its own words, then falls back on RetrievalOutcome, so the
// result can still be empty.
QString RetrievalFailure(const TmyOutlineItem* Item) {
  if (Item->Outcome() == TRetrievalOutcome::Stopped)
    return QStringLiteral("stopped before the page was received.");
  // With no bytes read, SockDisconnect skips the header check and leaves the outcome at NoFailure,
  // so only the count reveals this case.
  if (Item->Outcome() == TRetrievalOutcome::NoFailure && Item->BytesRead == 0)
    return QStringLiteral("the server sent nothing.");
  return RetrievalOutcome(Item);
}

// An empty text means there is nothing to report: the item is still retrieving, has no stored
// status, or holds a 2xx page.
QString RetrievalOutcome(const TmyOutlineItem* Item) {
  if (Item->Retrieving) return {};
  if (IsFailure(Item->Outcome())) return RetrievalErrorText(Item->Outcome(), Item->ResultReason);
  const qint16 stored = StoredStatusOf(Item);
  if (Item->Outcome() != TRetrievalOutcome::NoFailure || stored == 0 || (stored >= 200 && stored <= 299))
    return {};
  // The server's own wording is used only when Data begins with the stored status. If 404 is
  // stored and Data starts with another code, the text is "HTTP 404".
  const TStatusLine status = ParseStatusLine(Item->Data);
  return status.Code == stored ? status.Text() : "HTTP " + QString::number(stored);
}

void TRetrieval::Refused(TRetrievalOutcome Outcome, const QString& Reason) {
  // Never opened: the item keeps its copy and says why, and is not retried in a loop.
  Item->SetOutcome(Outcome);
  Item->ResultReason = Reason;
  // Stamped although nothing was fetched, so an interval counted from LastRetrieved starts afresh.
  Item->LastRetrieved = Clock().Now();
  if (TmyScheduler* scheduler = Item->Scheduler(); scheduler && Socket) scheduler->ReturnSocket(Socket);
  Socket = nullptr;
  TellOutcome();
  if (TItemOwner* owner = Item->Owner()) {
    owner->RepaintOutline();
    owner->RetrievalEnded(Item);
  }
}

void TRetrieval::StopRetrieving() {
  // A stop that arrives while SockDisconnect is at work must not replace the outcome it is acting
  // on.
  if (!Item->Retrieving || Disconnecting) return;
  Guarded("ERROR while trying SockDisconnect inside StopRetrieving.", [&] {
    // Has to precede SockDisconnect, which queues the item again while it is still marked as
    // retrieve until changed.
    if (TmyScheduler* scheduler = Item->Scheduler()) scheduler->RemoveUntilChanged(Item);
    // Any outcome but NoFailure makes SockDisconnect drop what was read, so half a page is not
    // stored.
    Item->SetOutcome(TRetrievalOutcome::Stopped);
    SockDisconnect();
  });
}

void TRetrieval::OpenFailed() {
  ShowRetrievalStatus("Could not open a connection to " + SocketHostText() + ".", Item);
  Item->SetOutcome(TRetrievalOutcome::OpenFailed);
  // Copied first, so the socket handed back is the one that failed to open, whatever the member
  // holds after SockDisconnect.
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

// True means Target has moved on and the caller must open it. False has two meanings, told apart
// by the outcome: still NoFailure, the response is kept as a page; otherwise the redirect failed
// and nothing is stored.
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

void TRetrieval::Keep(const QByteArray& Received, const TResponseHead& Head) {
  // A 304 stands for the copy already held, so it counts only if the request was conditional and
  // there is such a copy.
  if (AskedConditionally && ParseStatusLine(Received).Code == 304 && !Item->Data.isEmpty()) {
    KeepNotModified(Item);
    return;
  }
  // Decoding comes before the bot check, which could not read a compressed body.
  const TDecodedResponse page = DecodeResponse(Received, Head, LargestResponse());
  if (page.Outcome != TRetrievalOutcome::NoFailure) {
    Item->SetOutcome(page.Outcome);
    Item->ResultReason = page.Reason;
    return;
  }
  if (BotWallSign(page.Response)) {
    // Compared with the page, a wall would count as a change, and so would the page after it.
    Item->SetOutcome(TRetrievalOutcome::BotCheck);
    Item->CompareNote = QString::fromLatin1(BotCheckNote);
    return;
  }
  Guarded("ERROR in storing data.",
          [&] { StoreData(page.Response, static_cast<qint32>(page.Response.size()), Item); });
}

// The common end of socket and rendered retrievals, failed or not. A call made while another is
// running returns at once, so a response is not stored or reported twice.
void TRetrieval::SockDisconnect() {
  if (Disconnecting) return;
  Disconnecting = true;
  if (TItemOwner* owner = Item->Owner()) {
    bool hop = false;
    Guarded("Error in disconnecting socket for " + Item->Path, [&] {
      Item->LastRetrieved = Clock().Now();
      owner->LastRetrievedChanged(Item);
      if (Item->BytesRead > 0 && !ReadBuffer.isEmpty() && Item->Outcome() == TRetrievalOutcome::NoFailure) {
        const QByteArray received = ReadBuffer.left(Item->BytesRead);
        const TResponseHead head = ReadResponseHead(received);
        if (head.Outcome != TRetrievalOutcome::NoFailure) {
          Item->SetOutcome(head.Outcome);
          Item->ResultReason = head.Reason;
        } else if (Redirected(received)) {
          hop = true;
          // Leaves only the lambda. The steps below are skipped, so the item stays marked as
          // retrieving for the next hop.
          return;
        }
        // Asked again because Redirected may just have set a failure.
        if (Item->Outcome() == TRetrievalOutcome::NoFailure) Keep(received, head);
      }
      ReadBuffer = QByteArray();
      if (Socket) Socket->Close();
      SocketInfo(7);
      EndRendering();
      // Must happen before TellOutcome, since RetrievalOutcome returns nothing while the item is
      // retrieving.
      if (Item->Retrieving) Item->SetRetrieving(false);
    });
    if (hop) {
      // Cleared before going on, or the SockDisconnect that ends the next hop, or the one inside
      // Failed, would return without doing anything.
      Disconnecting = false;
      ReadBuffer = QByteArray();
      Item->BytesRead = 0;
      ShowRetrievalStatus("Redirected to " + TargetPath, Item);
      if (Aim() && Target.Valid())
        Open();
      else
        Failed(TRetrievalOutcome::AddressNotValid, Target.Problem);
      // The retrieval either continues or was already ended and reported by Failed, so the closing
      // steps below must not run for this hop.
      return;
    }
    TellOutcome();
    if (Item->ViewerCount > 0) owner->RefreshDataWindows(Item);
    // StopRetrieving takes the item off this list first, so a stopped item is not queued again
    // here.
    if (TmyScheduler* scheduler = Item->Scheduler(); scheduler && scheduler->IsUntilChanged(Item))
      scheduler->AddToQueue(Item);
    owner->RetrievalEnded(Item);
  }
  Disconnecting = false;
}

void TRetrieval::TellOutcome() {
  const QString outcome = RetrievalOutcome(Item);
  if (outcome.isEmpty()) return;
  // After a redirect the address named is the one that gave the answer, not the item's own.
  const QString text = outcome + "    " + (Item->RetrievedFrom.isEmpty() ? Item->Path : Item->RetrievedFrom);
  ShowRetrievalStatus(text, Item);
  if (TItemOwner* owner = Item->Owner(); owner && owner->GetStatusItem() == Item)
    owner->SetStatusText(ShortStr(text));
}
