#pragma once
// The browser's HTML bookmark file: the import appends its folders and links to an outline as folders
// and page items; the export writes a whole outline so that browsers and the import can read it, with
// each page item's cache id in an ISUNIQUE_ID attribute so a file brought back finds its cached copies
// again, and the item's own comparison rules in a PAGEMOLE_RULES attribute after it.
#include <QByteArrayView>
#include <QIODevice>
#include <QStringList>
#include <utility>
#include <vector>

#include "cache/itemrules.h"
#include "documents/outlineload.h"
#include "model/comparerules.h"

class TItemOwner;
class TOutlineTree;

inline const QString BookmarkRulesMark = QStringLiteral("PAGEMOLE_RULES");

struct TBookmarkRead {
  // The messages of entries read only in part, in file order; one when the file held no entry at all.
  QStringList Problems;
  bool Stopped = false;  // the progress asked to stop; the entries before stay
  // The comparison rules of the page items that carried some; they go to the rules file under each
  // item's cache id once the ids are settled.
  std::vector<std::pair<const TmyOutlineItem*, TCompareRules>> Rules;
};

// Appends the file's entries below the lines already in Outline, made with Owner as their owner (none
// when it is null); a page item's CacheID is its ISUNIQUE_ID, 0 without one (see documents/cacheids.h).
// Any bytes are a bookmark file: lines without an entry are passed over. Progress counts the lines read.
TBookmarkRead ImportBookmarksInto(QByteArrayView Bytes, TOutlineTree& Outline, TItemOwner* Owner,
                                  const TProgress& Progress = {});
// Writes the whole outline, each page item with its rules from Rules (by cache id). Throws TWriteFailure
// (app/replacefile.h) when the device refuses a byte. Progress counts the items written.
void ExportBookmarksTo(const TOutlineTree& Outline, QIODevice& Device, const TRulesTable& Rules = {},
                       const TProgress& Progress = {});
