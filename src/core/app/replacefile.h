#pragma once
// The one way a file of ours replaces its earlier version: the new bytes go to a temporary file beside
// it, every write and the flush are checked, and only a complete file is renamed over the old one, so a
// full disk or a kill keeps the old file whole.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

// A device or file that refused to take what was written; what() is the system's reason.
class TWriteFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The system's words for an errno value ("No space left on device").
QString SystemReason(int Error);

// Writes all of Bytes or throws TWriteFailure.
void WriteBytes(QIODevice& Device, const QByteArray& Bytes);

enum class TDurability {
  // Flushed to the disk, and the rename with it, before the call returns: a power cut keeps the old
  // file or the new one. For files only the user's work can make again.
  Synced,
  // Left to the system's own write-back: for copies that can always be fetched again, where a flush
  // per file would cost a disk round trip for every page of a run.
  Unsynced,
};

// Runs once the new version is complete and just before it is renamed into place; a reason refuses the
// rename, which keeps the old file.
using TBeforeRename = std::function<std::optional<QString>()>;

// Runs Write on a temporary file beside FileName and renames it over FileName only when everything was
// written. Returns the system's reason when the temporary file cannot be made, written (Write throwing
// TWriteFailure), flushed, closed or renamed, or BeforeRename's; the temporary file is then gone.
// Whatever else Write throws passes on and leaves FileName untouched too.
std::optional<QString> ReplaceFile(const QString& FileName, const std::function<void(QIODevice&)>& Write,
                                   TDurability Durability = TDurability::Synced,
                                   const TBeforeRename& BeforeRename = {});
// The same for bytes already at hand.
std::optional<QString> ReplaceFileBytes(const QString& FileName, const QByteArray& Bytes,
                                        TDurability Durability = TDurability::Synced,
                                        const TBeforeRename& BeforeRename = {});

// Whether Name is one of the temporary files ReplaceFile makes (or the earlier "<id>.cac.new" copies).
bool IsOurTemporaryName(const QString& Name);
// Removes what a kill during ReplaceFile left behind in Folder; only names IsOurTemporaryName knows.
void RemoveStaleTemporaries(const QString& Folder);
