/*
 * Carries out the exchanges with the browser on top of TDdeClient: set the link, launch a browser
 * if needed, open the link, request, close. DdeClientItem.DdeItem is the shared state that lets
 * one exchange refuse another, and TExchange sets and clears it. Sending is the item whose
 * exchange is under way, and ItemDestroyed can take it away during the wait.
 */
#include "browser/browserlink.h"

#include <algorithm>
#include <utility>

#include "app/dialogs.h"
#include "app/messages.h"
#include "app/texthelpers.h"
#include "browser/launchbrowser.h"
#include "model/itemowner.h"
#include "model/kestitem.h"

namespace {

const QString BusyMessage =
    QStringLiteral("Busy talking to the browser now. Please wait a few seconds and try again.");
const QString NoLinkMessage = QStringLiteral("Could not open link to browser.");
const QLatin1String FramedTitle("Netscape - [");

// The text without its last character; an empty text stays empty, as a too-short reply may leave it.
QString DropLast(const QString& Text) {
  return Text.left(std::max<qsizetype>(Text.size() - 1, 0));
}

// Clears the busy marker and closes the conversation on every way out of an exchange.
class TExchange {
 public:
  // Request must not be empty, since Busy() tells a running exchange by a non-empty DdeItem.
  TExchange(TBrowserLink& Link, const QString& Request) : Link(Link) { Link.DdeClientItem.DdeItem = Request; }
  ~TExchange() {
    Link.DdeClient.CloseLink();
    Link.DdeClientItem.DdeItem.clear();
  }
  // A copy's destructor would clear the marker and close the link while the first exchange still
  // runs.
  TExchange(const TExchange&) = delete;
  TExchange& operator=(const TExchange&) = delete;

 private:
  TBrowserLink& Link;
};

}  // namespace

std::optional<TGrabbedPage> SplitWindowInfo(const QString& Reply) {
  const qsizetype comma = Reply.indexOf(QLatin1Char(','));
  if (comma < 0) return std::nullopt;
  TGrabbedPage page;
  page.Title = DropLast(Reply.mid(comma).left(ShortStringMax)).mid(2);
  if (page.Title.startsWith(FramedTitle)) page.Title = DropLast(page.Title.mid(FramedTitle.size()));
  page.Address = DropLast(Reply.left(comma).left(ShortStringMax)).mid(1);
  return page;
}

bool TBrowserLink::RefusedWhileBusy() const {
  // The window keeps working while a reply is awaited, so a second command can come in the middle
  // of an exchange.
  if (!DdeClientItem.Busy()) return false;
  ReportMessage(BusyMessage);
  return true;
}

// NotTried means that the user has been told why; Refused is left to the caller to report.
TBrowserLink::TOpened TBrowserLink::OpenUrl(const QString& Address) {
  if (!IsBrowserAddress(Address)) {
    ReportMessage(QStringLiteral("This address cannot be sent to a browser."));
    return TOpened::NotTried;
  }
  if (!DdeClient.SetLink(BrowserService, OpenUrlTopic)) {
    ReportMessage(QStringLiteral("Could not setup link with the browser."));
    return TOpened::NotTried;
  }
  // From here on only the copy in DdeItem is used: Address may refer to the Path of an item that
  // is deleted during the wait.
  TExchange exchange(*this, OpenUrlRequest(Address));
  const bool started = LaunchBrowser() == TLaunch::Started;
  if (!DdeClient.OpenLink(started)) {
    ReportMessage(DdeClient.Problem().isEmpty() ? NoLinkMessage : DdeClient.Problem());
    return TOpened::NotTried;
  }
  const std::optional<QByteArray> reply = DdeClient.RequestData(DdeClientItem.DdeItem);
  // No reply counts as a refusal, just as "0x0" does.
  return reply && *reply != "0x0" ? TOpened::Opened : TOpened::Refused;
}

void TBrowserLink::SendItemToBrowser(TmyOutlineItem* Item) {
  if (RefusedWhileBusy()) return;
  // Must be set before OpenUrl, so that ItemDestroyed can clear it while the exchange runs.
  Sending = Item;
  const TOpened opened = OpenUrl(Item->Path);
  // The user may have deleted the item while the browser was thinking.
  Item = std::exchange(Sending, nullptr);
  if (!Item || opened == TOpened::NotTried) return;
  if (opened == TOpened::Opened) {
    ShowRetrievalStatus("Sent to browser: " + Item->Title, Item);
    Item->LastSeen = Item->LastChanged;
    if (Item->Owner()) Item->Owner()->RepaintOutline();
  } else {
    ShowRetrievalStatus("Error sending this to browser: " + Item->Title, Item);
  }
}

void TBrowserLink::SendAddressToBrowser(const QString& Address) {
  if (RefusedWhileBusy()) return;
  if (OpenUrl(Address) == TOpened::Refused) ReportMessage("The browser did not open " + Address + '.');
}

void TBrowserLink::GetFromBrowser(TItemOwner& Owner,
                                  const std::function<void(const TGrabbedPage&)>& AddItem) {
  THourGlass hourGlass;
  if (RefusedWhileBusy()) return;
  TExchange exchange(*this, AnyWindow);
  if (!DdeClient.SetLink(BrowserService, WindowInfoTopic)) {
    ReportMessage(NoLinkMessage);
    return;
  }
  const bool started = LaunchBrowser() == TLaunch::Started;
  // A failed connection says nothing here: the request then brings no reply.
  DdeClient.OpenLink(started);
  const std::optional<QByteArray> reply = DdeClient.RequestData(AnyWindow);
  if (!reply) {
    // A program start can open pages but not answer this topic, so the caption hints at what
    // grabbing needs.
    if (DdeClient.Transport() == TTransport::ProgramStart) Owner.SetCaption(" " + GrabbingHint);
    return;
  }
  Guarded("ERROR while extracting path and title from grabbed item.", [&] {
    const std::optional<TGrabbedPage> page = SplitWindowInfo(QString::fromUtf8(*reply));
    if (!page) {
      ReportMessage(QStringLiteral("Browser could not provide both a path and a title."));
      return;
    }
    // The exchange lasts until the method returns, so a send started from within AddItem is
    // refused as busy.
    AddItem(*page);
  });
}

void TBrowserLink::ItemDestroyed(const TmyOutlineItem* Item) {
  // Only the pointers are compared, so the item may already be partly destroyed. Freeing another
  // item leaves the running exchange alone.
  if (Sending == Item) Sending = nullptr;
}
