#pragma once
// Parts that record what the outline commands ask of the window, and a way to build outlines of
// folders and page items from a compact description.
#include <QStringList>
#include <memory>
#include <ostream>
#include <vector>

#include "outline/outlineowner.h"
#include "testsupport.h"

class TCommandsOwner : public TFakeOwner {
 public:
  TCommandsOwner();
  QStringList Requests;
};

// Each entry is "title:level"; a title ending in "/" is a folder (the slash is not part of the title).
// Folders listed with a "+" after the level are expanded: "Docs/:1+".
void BuildOutline(TOutlineOwner& Owner, const QStringList& Lines);
// "title:level" of every line in order, folders marked with "/", like the description above without "+".
QString DumpOutline(const TOutlineOwner& Owner);
// The line whose item has this title, 0 when none.
int LineOf(const TOutlineOwner& Owner, const QString& Title);
