#include "model/kestitem.h"

#include "app/messages.h"
#include "model/itemowner.h"

namespace {

constexpr int AccessFieldMax = 30;

}  // namespace

// The cache id is drawn by whoever makes the item, as the item's kind and its origin say.
TmyOutlineItem::TmyOutlineItem(TItemOwner* AOwner) : FOwner(AOwner) {}

TmyOutlineItem::~TmyOutlineItem() {
  StopRetrieving();
  // Its caller takes it off the queue as well; a line deleted some other way must not leave the
  // scheduler holding a dangling item.
  if (FOwner) FOwner->ItemDestroyed(this);
}

TmyFolderItem::TmyFolderItem(TItemOwner* AOwner) : TmyOutlineItem(AOwner) {
  IsFolder = true;
}

TmyScheduler* TmyOutlineItem::Scheduler() const {
  return FOwner ? FOwner->GetScheduler() : nullptr;
}

void TmyOutlineItem::SetAccess(const QString& UserName, const QString& Password) {
  if (UserName.isEmpty()) {
    Access.reset();
    return;
  }
  if (!Access) Access = std::make_unique<TAccess>();
  Access->UserName = UserName.left(AccessFieldMax);
  Access->Password = Password.left(AccessFieldMax);
}

void TmyOutlineItem::SetPath(const QString& NewPath) {
  if (NewPath == Path) return;
  Path = NewPath;
  Data.clear();
  DataSize = 0;
  StoredStatus = 0;
  CacheLoaded = true;
  Changed = false;
  LastRetrieved = Never;
  RetrievalStarted = Never;
  LastSeen = Never;
  LastChanged = Never;
}

void TmyOutlineItem::SetRetrieving(bool Flag) {
  if (Flag == Retrieving) {
    ReportMessage(Flag ? "ERROR - Retrieving flag already true." : "ERROR - Retrieving flag already false.");
    return;
  }
  Retrieving = Flag;
  if (!FOwner) return;
  if (Flag)
    FOwner->PushFormRetrievalLevel();
  else
    FOwner->PopFormRetrievalLevel();
  FOwner->RepaintOutline();
}

void TmyOutlineItem::StopRetrieving() {
  if (Retrieval) Retrieval->StopRetrieving();
}

void ShowRetrievalStatus(const QString& Text, const TmyOutlineItem* Item) {
  if (!Item || !Item->Owner()) return;
  QString caption;
  caption.reserve(Text.size() + 1);
  caption.append(QLatin1Char(' ')).append(Text);
  Item->Owner()->SetCaption(caption);
}
