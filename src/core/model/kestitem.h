#pragma once
// Outline items: folders and page items with everything the program keeps about them.
#include <QByteArray>
#include <QString>
#include <memory>

#include "app/datetime.h"
#include "model/retrievaloutcome.h"

class TItemOwner;
class TmyScheduler;

// An item's running retrieval (its socket and receive buffer) as the item sees it; the retrieval code
// implements it.
class TRunningRetrieval {
 public:
  virtual ~TRunningRetrieval() = default;
  // Ends the retrieval under way, if any, as stopped by the user.
  virtual void StopRetrieving() = 0;
};

// Credentials for a page; each string at most 30 characters.
struct TAccess {
  QString UserName;
  QString Password;
};

inline constexpr qint16 UnreadStoredStatus = -1;

class TmyOutlineItem {
 public:
  explicit TmyOutlineItem(TItemOwner* AOwner);
  virtual ~TmyOutlineItem();
  TmyOutlineItem(const TmyOutlineItem&) = delete;
  TmyOutlineItem& operator=(const TmyOutlineItem&) = delete;

  TItemOwner* Owner() const { return FOwner; }
  // The owner's scheduler; none without an owner or while it is not running.
  TmyScheduler* Scheduler() const;

  // An empty user name drops the record, password and all.
  void SetAccess(const QString& UserName, const QString& Password);
  // A different path (compared exactly) forgets the stored copy and every date; the cache id stays.
  void SetPath(const QString& NewPath);
  void SetRetrieving(bool Flag);
  // Ends a retrieval under way as stopped by the user.
  void StopRetrieving();
  // How the last retrieval ended; ResultCode keeps it as its documented integer.
  TRetrievalOutcome Outcome() const { return static_cast<TRetrievalOutcome>(ResultCode); }
  void SetOutcome(TRetrievalOutcome Value) { ResultCode = static_cast<qint16>(Value); }

  // Fields, in the order the program has always kept them.
  TDateTime LastRetrieved = Never;
  TDateTime RetrievalStarted = Never;
  QString Title = QStringLiteral("Untitled");
  bool IsFolder = false;
  bool Retrieving = false;  // changed only through SetRetrieving
  QString Path;
  QByteArray Data;  // the stored copy: the whole last stored response; empty when there is none
  qint32 DataSize = 0;
  qint32 BytesRead = 0;
  bool Changed = false;
  bool EditWindowOpen = false;
  QString Comment;
  qint16 ViewerCount = 0;
  TDateTime LastChanged = Never;
  TDateTime LastSeen = Never;
  qint32 ChangePos = 0;
  qint32 CacheID = 0;
  bool CacheLoaded = true;
  std::unique_ptr<TAccess> Access;
  quint8 RetrieveMode = 3;   // bit 0: retrieve automatically; bit 1: use the parent folder's interval
  quint8 RetrieveScale = 2;  // 1 seconds, 2 minutes, 3 hours, 4 days
  qint16 RetrieveCount = 5;
  qint16 ResultCode = 0;  // a TRetrievalOutcome, changed only through SetOutcome
  // Kept for this session only: what a failing ResultCode does not say itself (a certificate's fault),
  // and the address the last retrieval ended at after redirects (empty: Path itself).
  QString ResultReason;
  QString RetrievedFrom;
  // The HTTP status of the stored copy, read whenever a copy is stored or loaded; 0 for none or a copy
  // without a status line; UnreadStoredStatus while a copy noted on disk has not been looked at (the
  // cache reads it when first asked, hence mutable).
  mutable qint16 StoredStatus = 0;
  qint32 IgnoreTimeText = 0;
  // What the comparison derived from Data (its text form), kept so that the next comparison parses only
  // the new copy; it names the bytes it came from, so a replaced Data never meets a stale form.
  std::shared_ptr<void> DataForm;
  // What the last comparison excused, or why it counted ("unchanged: 2 dates and times").
  QString CompareNote;
  // Made by the first retrieval and kept for the next; it goes with the item.
  std::unique_ptr<TRunningRetrieval> Retrieval;

 private:
  TItemOwner* FOwner;
};

class TmyFolderItem : public TmyOutlineItem {
 public:
  explicit TmyFolderItem(TItemOwner* AOwner);
};

// The page items made by the new-item command, the bookmark import and the browser grab.
class TmyKestrineItem : public TmyOutlineItem {
 public:
  using TmyOutlineItem::TmyOutlineItem;
};
