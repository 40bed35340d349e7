#include "documents/outlinefiles.h"

#include <QFileInfo>
#include <climits>

#include "app/dialogs.h"
#include "app/messages.h"
#include "app/replacefile.h"
#include "app/settings.h"
#include "cache/cacheindex.h"
#include "documents/bookmarks.h"
#include "documents/cacheids.h"
#include "documents/docfile.h"
#include "documents/fileio.h"
#include "outline/outlinedocument.h"
#include "outline/outlinestatus.h"

namespace {

const QString OtherInstallationNotice = QStringLiteral(
    "This file was written on another machine or a different installation of Pagemole. Although you can "
    "use this file, Pagemole currently does not know how to find cached items, so all items will be marked "
    "as not retrieved until you retrieve them here.");

// Reads of more steps than this get a progress box with a Cancel button.
constexpr int LongRead = 3000;
// A document's size in bytes for each item it holds, about: its records carry a title and a path.
constexpr int DocumentBytesPerItem = 48;

// After every 20th of Count: Verb, the count and " items" in the status panel, repainted at once.
// With a Box the user may also stop the read there.
TProgress StatusProgress(TOutlineDocument& Document, const QString& Verb,
                         const std::shared_ptr<TProgressBox>& Box = nullptr) {
  return [&Document, Verb, Box](int Count) {
    if (Count % 20 != 0) return true;
    Document.Status.SetStatusText(Verb + QString::number(Count) + QStringLiteral(" items"));
    Document.Status.RepaintStatusPanel();
    return !Box || Box->Step(Count);
  };
}

// The progress box of a read of Steps steps, none for a short one. While it is open, no retrieval
// starts from the box's event loop.
struct TReadBox {
  TReadBox(const QString& Label, qsizetype Steps) {
    if (Steps <= LongRead) return;
    Box = Dialogs().StartProgress(Label, static_cast<int>(std::min<qsizetype>(Steps, INT_MAX)));
    if (Box) ++ModalMessageCount;
  }
  ~TReadBox() {
    if (Box) --ModalMessageCount;
  }
  TReadBox(const TReadBox&) = delete;
  TReadBox& operator=(const TReadBox&) = delete;
  std::shared_ptr<TProgressBox> Box;
};

// A file replaced through a temporary one is never left half-written.
QString NotWritten(const QString& FileName, const QString& Reason) {
  return "The file " + FileName + " could not be written: " + Reason +
         (QFileInfo::exists(FileName) ? QStringLiteral(". The old file is kept.") : QStringLiteral("."));
}

}  // namespace

bool ReadDocument(TOutlineDocument* Document, const QString& FileName) {
  if (!Document) return false;
  QString why;
  const std::optional<QByteArray> bytes = ReadWholeFile(FileName, &why);
  if (!bytes) {
    ReportMessage("The file " + FileName + " cannot be read: " + why + ".");
    return false;
  }
  return ReadDocumentFrom(*Document, *bytes);
}

bool ReadDocumentFrom(TOutlineDocument& Document, QByteArrayView Bytes) {
  const int firstNew = Document.Outline1.ItemCount() + 1;
  const TReadBox box(QStringLiteral("Loading..."), Bytes.size() / DocumentBytesPerItem);
  const TDocumentRead read = ReadDocumentInto(Bytes, Document.Outline1, &Document.Status,
                                              StatusProgress(Document, QStringLiteral("Loading: "), box.Box));
  if (read.Origin == TDocumentOrigin::OtherInstallation && !LoadingStartupFile)
    Dialogs().Information(OtherInstallationNotice);
  AssignCacheIDs(Document.Outline1, firstNew, read.Origin == TDocumentOrigin::ThisInstallation);
  if (!read.Success) {
    // Stopped by the user, the read keeps its items as a damaged one does, and stays untitled.
    if (!read.Stopped) ReportMessage(read.Reason);
    return false;
  }
  Document.Status.SetStatusText(QStringLiteral("Done reading file."));
  return true;
}

bool WriteDocument(TOutlineDocument* Document, const QString& FileName) {
  if (!Document) return false;
  std::optional<QString> refused;
  const bool ran = Guarded("Error in opening file.", [&] {
    refused = ReplaceFile(FileName, [Document](QIODevice& Device) {
      WriteDocumentTo(Document->Outline1, Device, StatusProgress(*Document, QStringLiteral("Writing: ")));
    });
  });
  if (!ran) return false;
  if (refused) {
    ReportMessage(NotWritten(FileName, *refused));
    return false;
  }
  Document->Status.SetStatusText(QStringLiteral("Done writing file."));
  return true;
}

bool ImportBookmarks(TOutlineDocument* Document, const QString& FileName) {
  if (!Document) return false;
  const std::optional<QByteArray> bytes = ReadWholeFile(FileName);
  if (!bytes) return false;
  const QString remembered = Document->Status.StatusText();
  Document->SetModified(true);
  const int firstNew = Document->Outline1.ItemCount() + 1;
  const TReadBox box(QStringLiteral("Importing..."), bytes->count('\n'));
  const TBookmarkRead read =
      ImportBookmarksInto(*bytes, Document->Outline1, &Document->Status,
                          StatusProgress(*Document, QStringLiteral("Importing: "), box.Box));
  for (const QString& problem : read.Problems) ReportMessage(problem);
  AssignCacheIDs(Document->Outline1, firstNew, true);
  if (Cache) {
    std::vector<std::pair<qint32, TCompareRules>> rules;
    for (const auto& [item, itemRules] : read.Rules) rules.emplace_back(item->CacheID, itemRules);
    Cache->Rules.Set(rules);
  }
  Document->Status.SetStatusText(remembered);
  return true;
}

bool ExportBookmarks(TOutlineDocument* Document, const QString& FileName) {
  if (!Document) {
    ReportMessage("Serious Error - Bad Window while Exporting to HTML.");
    return false;
  }
  const QString remembered = Document->Status.StatusText();
  const std::optional<QString> refused = ReplaceFile(FileName, [Document](QIODevice& Device) {
    ExportBookmarksTo(Document->Outline1, Device, Cache ? Cache->Rules.All() : TRulesTable(),
                      StatusProgress(*Document, QStringLiteral("Exporting: ")));
  });
  if (refused) {
    ReportMessage(NotWritten(FileName, *refused));
    return false;
  }
  Document->Status.SetStatusText(remembered);
  return true;
}
