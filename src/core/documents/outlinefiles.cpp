#include "documents/outlinefiles.h"

#include "app/dialogs.h"
#include "app/messages.h"
#include "app/replacefile.h"
#include "app/settings.h"
#include "documents/bookmarks.h"
#include "documents/cacheids.h"
#include "documents/docfile.h"
#include "documents/fileio.h"
#include "outline/outlineowner.h"

namespace {

const QString OtherInstallationNotice = QStringLiteral(
    "This file was written on another machine or a different installation of Pagemole. Although you can "
    "use this file, Pagemole currently does not know how to find cached items, so all items will be marked "
    "as not retrieved until you retrieve them here.");

// After every 20th of Count: Verb, the count and " items" in the status panel, repainted at once.
TProgress StatusProgress(TOutlineOwner& Form, const QString& Verb) {
  return [&Form, Verb](int Count) {
    if (Count % 20 != 0) return;
    Form.SetStatusText(Verb + QString::number(Count) + QStringLiteral(" items"));
    Form.RepaintStatusPanel();
  };
}

}  // namespace

bool ReadDocument(TOutlineOwner* Form, const QString& FileName) {
  if (!Form) return false;
  const std::optional<QByteArray> bytes = ReadWholeFile(FileName);
  if (!bytes) {
    ReportMessage("Error in opening file.");
    return false;
  }
  return ReadDocumentFrom(*Form, *bytes);
}

bool ReadDocumentFrom(TOutlineOwner& Form, QByteArrayView Bytes) {
  const int firstNew = Form.Outline1.ItemCount() + 1;
  const TDocumentRead read =
      ReadDocumentInto(Bytes, Form.Outline1, &Form, StatusProgress(Form, QStringLiteral("Loading: ")));
  if (read.Origin == TDocumentOrigin::OtherInstallation && !LoadingStartupFile)
    Dialogs().Information(OtherInstallationNotice);
  AssignCacheIDs(Form.Outline1, firstNew, read.Origin == TDocumentOrigin::ThisInstallation);
  if (!read.Success) {
    ReportMessage(read.Reason);
    return false;
  }
  Form.SetStatusText(QStringLiteral("Done reading file."));
  return true;
}

bool WriteDocument(TOutlineOwner* Form, const QString& FileName) {
  if (!Form) return false;
  std::optional<QString> refused;
  const bool ran = Guarded("Error in opening file.", [&] {
    refused = ReplaceFile(FileName, [Form](QIODevice& Device) {
      WriteDocumentTo(Form->Outline1, Device, StatusProgress(*Form, QStringLiteral("Writing: ")));
    });
  });
  if (!ran) return false;
  if (refused) {
    ReportMessage("Error \"" + *refused + "\" in writing to file.");
    return false;
  }
  Form->SetStatusText(QStringLiteral("Done writing file."));
  return true;
}

bool ImportBookmarks(TOutlineOwner* Form, const QString& FileName) {
  if (!Form) return false;
  const std::optional<QByteArray> bytes = ReadWholeFile(FileName);
  if (!bytes) return false;
  const QString remembered = Form->StatusText();
  Form->SetModified(true);
  const int firstNew = Form->Outline1.ItemCount() + 1;
  const TBookmarkRead read =
      ImportBookmarksInto(*bytes, Form->Outline1, Form, StatusProgress(*Form, QStringLiteral("Importing: ")));
  for (const QString& problem : read.Problems) ReportMessage(problem);
  AssignCacheIDs(Form->Outline1, firstNew, true);
  Form->SetStatusText(remembered);
  return true;
}

bool ExportBookmarks(TOutlineOwner* Form, const QString& FileName) {
  if (!Form) {
    ReportMessage("Serious Error - Bad Window while Exporting to HTML.");
    return false;
  }
  const QString remembered = Form->StatusText();
  const std::optional<QString> refused = ReplaceFile(FileName, [Form](QIODevice& Device) {
    ExportBookmarksTo(Form->Outline1, Device, StatusProgress(*Form, QStringLiteral("Exporting: ")));
  });
  if (refused) {
    ReportMessage("Error while trying to create or open file for export.");
    return false;
  }
  Form->SetStatusText(remembered);
  return true;
}
