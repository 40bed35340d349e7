#pragma once
// A real file system that is nearly full: a small tmpfs mounted for the test's lifetime. Mounting needs
// root and a system that allows it; Mounted() says whether it worked and Why() why not.
#include <QString>
#include <QTemporaryDir>

class TSmallDisk {
 public:
  explicit TSmallDisk(qint64 SizeBytes);
  ~TSmallDisk();
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;

  bool Mounted() const { return IsMounted; }
  QString Why() const { return Reason; }
  QString Path(const QString& Name = QString()) const;
  // Fills the disk with a file of its own until only FreeBytes are left.
  void Fill(qint64 FreeBytes);

 private:
  QTemporaryDir Dir;
  bool IsMounted = false;
  QString Reason;
};
