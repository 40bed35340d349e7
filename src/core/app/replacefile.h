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
// Writes all of Bytes to the open file Fd, again after an interrupted call; returns how many were
// written. Short of all of them, errno says why (ENOSPC for a write that took nothing).
qsizetype WriteToFd(int Fd, const QByteArray& Bytes);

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

// For a file that can always be made again, whose name BeforeRename frees (or nothing holds): Bytes go
// to a temporary file beside it, unsynced and with the default permissions, which is renamed to
// FileName. A rename that replaces no file costs no flush of the new bytes on file systems that would
// write them out at once for a replaced one. Fails and cleans up as ReplaceFile does.
std::optional<QString> PlaceFileBytes(const QString& FileName, const QByteArray& Bytes,
                                      const TBeforeRename& BeforeRename = {});

// Whether Name is one of the temporary files ReplaceFile makes (or the earlier "<id>.cac.new" copies).
bool IsOurTemporaryName(const QString& Name);
// Removes what a kill during ReplaceFile left behind in Folder; only names IsOurTemporaryName knows.
void RemoveStaleTemporaries(const QString& Folder);
