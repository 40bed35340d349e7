/*
 * Saves an unsaved outline to one fixed file and brings it back at a later start. The file's
 * existence is the only record that something is waiting, so each path decides whether to remove
 * it: a refusal or a complete read does, anything else leaves it. AskAboutRecovery only asks; on
 * Open the caller still has to call OpenRecoveryFile.
 */
#include "documents/recovery.h"

#include <QFile>
#include <cstdio>

#include "app/dialogs.h"
#include "app/outcome.h"
#include "app/replacefile.h"
#include "app/settings.h"
#include "documents/docfile.h"
#include "documents/outlinefiles.h"
#include "outline/outlinedocument.h"

namespace {

QString Notice() {
  return "Pagemole was ended while the outline had unsaved changes. They were kept in " + RecoveryFileName() +
         ".";
}

}  // namespace

QString RecoveryFileName() {
  return DataFolder() + QStringLiteral("/pagemole-recovery.pmo");
}

bool WriteRecoveryFile(const TOutlineDocument& Document) {
  const std::optional<QString> refused = ReplaceFile(
      RecoveryFileName(), [&Document](QIODevice& Device) { WriteDocumentTo(Document.Outline1, Device); });
  if (!refused) return true;
  std::fprintf(stderr, "%s\n",
               ("The unsaved outline could not be written to " + RecoveryFileName() + ": " + *refused + ".")
                   .toLocal8Bit()
                   .constData());
  return false;
}

TRecoveryChoice AskAboutRecovery() {
  if (!QFile::exists(RecoveryFileName())) return TRecoveryChoice::None;
  // Batch mode returns before any dialog, so the run does not stop to wait for an answer.
  if (IsBatchMode()) {
    TellBatchLog(Notice() + " Start the program on its own to open them.");
    return TRecoveryChoice::Kept;
  }
  switch (Dialogs().ConfirmYesNoCancel(Notice() + " Do you want to open them?")) {
    case TAnswer::Yes:
      return TRecoveryChoice::Open;
    case TAnswer::No:
      QFile::remove(RecoveryFileName());
      return TRecoveryChoice::Declined;
    // Any answer but Yes or No leaves the file alone, so the question comes up again.
    default:
      return TRecoveryChoice::Kept;
  }
}

bool OpenRecoveryFile(TOutlineDocument& Document) {
  const bool read = ReadDocument(&Document, RecoveryFileName());
  // This and SetModified run even after a failed read, so a partly read outline is also untitled
  // and counts as unsaved.
  Document.CurrentFileName.clear();
  Document.SetModified(true);
  // A file read only in part is kept, so what could not be read is not lost with it.
  if (read) QFile::remove(RecoveryFileName());
  return read;
}
