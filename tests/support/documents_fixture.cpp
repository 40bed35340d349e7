/*
 * Builds outlines line by line, stores cache entries and turns an outline into text that tests can
 * compare. AddFolder and AddPage fill in an item and pass it to Append, which gives it to the
 * outline and returns a reference. TFillingDevice stands apart and imitates a disk running full.
 */
#include "documents_fixture.h"

#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "documents/outlineload.h"

namespace {
TmyOutlineItem& Append(TOutlineOwner& Owner, int Level, std::unique_ptr<TmyOutlineItem> Item) {
  // Taken before the move: the item stays at the same address while the outline owns it, so the
  // reference is valid as long as the outline keeps the item.
  TmyOutlineItem& added = *Item;
  const QString title = Item->Title;
  AppendLine(Owner.Document.Outline1, title, std::move(Item), Level);
  return added;
}
}  // namespace

TmyOutlineItem& AddFolder(TOutlineOwner& Owner, int Level, const QString& Title, bool Expanded) {
  auto folder = std::make_unique<TmyFolderItem>(&Owner.Status);
  folder->Title = Title;
  TmyOutlineItem& added = Append(Owner, Level, std::move(folder));
  // Outline lines count from 1, so ItemCount() is the index of the line just appended.
  if (Expanded) Owner.Document.Outline1.Expand(Owner.Document.Outline1.ItemCount());
  return added;
}

TmyOutlineItem& AddPage(TOutlineOwner& Owner, int Level, const QString& Title, const QString& Path) {
  auto page = std::make_unique<TmyKestrineItem>(&Owner.Status);
  DrawCacheID(page.get());
  page->Title = Title;
  page->Path = Path;
  return Append(Owner, Level, std::move(page));
}

qint32 StoreCachedCopy(qint32 ID, const QString& Path) {
  TmyKestrineItem cached(nullptr);
  cached.Path = Path;
  cached.CacheID = ID;
  cached.Data = "HTTP/1.0 200 OK\r\n\r\nhello";
  // Counts headers and body together: 19 bytes up to and including the blank line plus 5 for
  // "hello" make 24.
  cached.DataSize = static_cast<qint32>(cached.Data.size());
  WriteCacheFile(&cached);
  return cached.DataSize;
}

// Items without Access show "-", which keeps them distinct from items with an empty name and
// password, shown as "|".
QStringList Describe(const TOutlineOwner& Owner) {
  QStringList lines;
  const TOutlineTree& outline = Owner.Document.Outline1;
  for (int i = 1; i <= outline.ItemCount(); ++i) {
    const TmyOutlineItem& item = *outline.Data(i);
    QStringList fields{QString::number(outline.Level(i)),
                       item.IsFolder ? (outline.Expanded(i) ? "folder+" : "folder-") : "page",
                       outline.Text(i),
                       item.Title,
                       item.Path,
                       item.Comment,
                       item.Access ? item.Access->UserName + "|" + item.Access->Password : "-",
                       QString::number(item.RetrieveMode),
                       QString::number(item.RetrieveScale),
                       QString::number(item.RetrieveCount),
                       QString::number(item.IgnoreTimeText)};
    lines << fields.join(" / ");
  }
  return lines;
}

TFillingDevice::TFillingDevice(qint64 ALimit) : Limit(ALimit) {
  // Unbuffered, so each write reaches writeData at once and a refusal shows up at the write that
  // caused it.
  open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 TFillingDevice::writeData(const char* Data, qint64 Size) {
  // A write is taken whole or not at all: with Limit 10 and 8 bytes held, 2 more fit, but 3 are
  // refused and Written stays at 8.
  if (Written.size() + Size > Limit) {
    setErrorString("No space left on device");
    return -1;
  }
  Written.append(Data, Size);
  return Size;
}
