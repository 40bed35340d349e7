#pragma once
// The document the window shows: the outline's tree, whether it has unsaved changes and the file Save
// writes. Its items belong to the status, which is also where reading and writing it report progress.
#include <QObject>
#include <QString>

#include "outline/outlinetree.h"

class TOutlineStatus;

class TOutlineDocument : public QObject {
  Q_OBJECT
 public:
  explicit TOutlineDocument(TOutlineStatus& AStatus) : Status(AStatus) {}

  TOutlineTree Outline1;
  // The owner of the items read into the tree, and the status line of the reads and writes.
  TOutlineStatus& Status;
  QString CurrentFileName;  // the document Save writes; empty while the outline is untitled

  bool Modified() const { return FModified; }
  void SetModified(bool Flag);

 signals:
  void ModifiedChanged(bool Modified);

 private:
  bool FModified = false;
};
