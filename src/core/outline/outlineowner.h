#pragma once
// The parts of the outline put together: the status that owns the items, the document with the tree,
// the automatic retrieval and the outline commands. The main window holds one and connects to the parts'
// signals; tests hold one and record them.
#include <QString>

#include "outline/autoretrieval.h"
#include "outline/outlinecommands.h"
#include "outline/outlinedocument.h"
#include "outline/outlinestatus.h"

class TOutlineOwner {
 public:
  TOutlineOwner();
  ~TOutlineOwner();
  TOutlineOwner(const TOutlineOwner&) = delete;
  TOutlineOwner& operator=(const TOutlineOwner&) = delete;

  // First, so that it outlives every item of the tree.
  TOutlineStatus Status;
  TOutlineDocument Document;
  TAutoRetrieval Retrieval;
  TOutlineCommands Commands;

  // The caption as the window shows it: while retrieve all runs, with how far it has got.
  QString CaptionShown() const;
};
