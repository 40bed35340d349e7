#pragma once
// The "Changes" view of the received-data window: the text of the copy the user saw last against the
// current copy, deletions struck through and insertions underlined (in colour as well), with "Next
// Change" (F3) and "Previous Change" (Shift+F3) selecting each change in turn. A feed compared as text
// lists its new entries, their titles links that open in the browser, then the changed and gone ones.
#include <QTextBrowser>
#include <QWidget>
#include <vector>

#include "app/datetime.h"
#include "browser/browserlink.h"
#include "compare/changestext.h"

class QLabel;
class QPushButton;
class TmyOutlineItem;

class TChangesView : public QWidget {
  Q_OBJECT
 public:
  explicit TChangesView(QWidget* Parent = nullptr);

  // SeenBefore is the item's LastSeen as it was before the window marked the item read. The item's
  // current copy must be loaded.
  void ShowChanges(const TmyOutlineItem* Item, TDateTime SeenBefore);
  // Shows a comparison made elsewhere, as the history view makes them. Address is the page's, which a
  // feed's links are read against.
  void ShowDiff(const TChangesText& Text, const QString& Address = {});
  void NextChangeBtnClick();
  void PrevChangeBtnClick();

  QLabel* ChangesSummary;
  QPushButton* NextChangeBtn;
  QPushButton* PrevChangeBtn;
  QTextBrowser* ChangesMemo;

 private:
  void SelectRegion(size_t Index);

  std::vector<TDiffSpan> Regions;
  TBrowserLink BrowserLink;  // the feed's links
};
