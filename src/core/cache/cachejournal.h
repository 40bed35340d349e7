#pragma once
// The journal file beside the cache index (its form is in cache/indexread.h): appended to as item lines
// change, begun afresh whenever index.txt has been written whole. Each append is one checked write to the
// system, not synced: a kill of the program cannot lose what the system has taken.
#include <QByteArray>
#include <QString>
#include <optional>

QString CacheJournalFileName();

class TCacheJournal {
 public:
  TCacheJournal() = default;
  ~TCacheJournal();
  TCacheJournal(const TCacheJournal&) = delete;
  TCacheJournal& operator=(const TCacheJournal&) = delete;

  // A new journal that extends the index of that fingerprint, in place of the old one, whose lines that
  // index holds by now.
  std::optional<QString> Restart(const QByteArray& IndexFingerprint);
  // Goes on appending to the journal on disk, which holds Kept bytes worth keeping (a line cut after
  // them is dropped): the index on disk still needs its lines.
  std::optional<QString> Continue(qint64 Kept);
  // Appends whole lines, or nothing: a write the system cuts short is taken back. The reason names the
  // journal.
  std::optional<QString> Append(const QByteArray& Lines);
  // Open and holding nothing but the start that Restart wrote.
  bool Fresh() const { return Fd >= 0 && Size == StartSize; }

 private:
  std::optional<QString> Refused(const QString& Why);
  void Close();

  int Fd = -1;
  qint64 Size = 0;
  qint64 StartSize = -1;  // Size right after Restart; none after Continue
  QString Problem;        // why nothing can be appended, while Fd is closed
};
