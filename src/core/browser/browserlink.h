#pragma once
// The two exchanges with the browser: loading an item into it and grabbing the page it shows. One
// exchange runs at a time; the item component's name marks it busy from start to end.
#include <QString>
#include <functional>
#include <optional>

#include "browser/ddeclient.h"

class TItemOwner;
class TmyOutlineItem;

// The title and the address of a grabbed page.
struct TGrabbedPage {
  QString Title;
  QString Address;
};

class TBrowserLink {
 public:
  TDdeClient DdeClient;
  TDdeClientItem DdeClientItem;

  // Opens the item's path in the browser and tells the item's owner how that went.
  void SendItemToBrowser(TmyOutlineItem* Item);
  // Opens an address that belongs to no item (a link in a page); only a failure is told, in a message.
  void SendAddressToBrowser(const QString& Address);
  // Asks the browser for its page and hands it to AddItem, which puts it into the outline.
  void GetFromBrowser(TItemOwner& Owner, const std::function<void(const TGrabbedPage&)>& AddItem);
  // An item freed while its exchange runs is not touched when the reply comes.
  void ItemDestroyed(const TmyOutlineItem* Item);

 private:
  enum class TOpened { NotTried, Refused, Opened };
  // Says so when an exchange runs already.
  bool RefusedWhileBusy() const;
  // One "WWW_OpenURL" exchange; what keeps it from being tried is reported.
  TOpened OpenUrl(const QString& Address);

  TmyOutlineItem* Sending = nullptr;
};

// Shown when grabbing reached a browser without its endpoint, which opens pages but cannot say which one
// it shows. Short enough for the caption at the window's first width.
inline const QString GrabbingHint = QStringLiteral("Grabbing needs Pagemole's own browser.");

// A "WWW_GetWindowInfo" reply taken apart at its first comma; none when it has no comma.
std::optional<TGrabbedPage> SplitWindowInfo(const QString& Reply);
