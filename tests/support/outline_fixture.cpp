/*
 * Turns command signals into a text log, and outlines into short text and back, so that tests can
 * compare plain strings. TCommandsOwner fills Requests as signals arrive; the functions work on
 * the outline's lines, which are numbered from 1.
 */
#include "outline_fixture.h"

TCommandsOwner::TCommandsOwner() {
  const auto record = [this](const char* Request) {
    // The title is copied when the signal arrives, so the log does not depend on the item living
    // on.
    return [this, Request](const TmyOutlineItem* Item) { Requests << Request + Item->Title; };
  };
  QObject::connect(&Commands, &TOutlineCommands::EditRequested, record("edit "));
  QObject::connect(&Commands, &TOutlineCommands::ShowRequested, record("show "));
  QObject::connect(&Commands, &TOutlineCommands::SendToBrowserRequested, record("browser "));
  QObject::connect(&Commands, &TOutlineCommands::EditDialogRaiseRequested, record("front "));
  QObject::connect(&Commands, &TOutlineCommands::RetrieveNowRequested, record("retrieve "));
  // A freed item leaves the retrieval's queue as it goes.
  QObject::connect(&Status, &TOutlineStatus::ItemGoing, record("unqueue "));
}

void BuildOutline(TOutlineOwner& Owner, const QStringList& Lines) {
  std::vector<int> expand;
  for (const QString& entry : Lines) {
    // The last colon splits the entry, so a title may hold colons itself. "Docs/:1+" gives an
    // expanded folder Docs at level 1.
    const int colon = entry.lastIndexOf(':');
    QString title = entry.left(colon);
    QString levelText = entry.mid(colon + 1);
    const bool expanded = levelText.endsWith('+');
    if (expanded) levelText.chop(1);
    const bool folder = title.endsWith('/');
    if (folder) title.chop(1);
    std::unique_ptr<TmyOutlineItem> item;
    if (folder)
      item = std::make_unique<TmyFolderItem>(&Owner.Status);
    else
      item = std::make_unique<TmyKestrineItem>(&Owner.Status);
    item->Title = title;
    const int index = Owner.Document.Outline1.Add(0, title, std::move(item));
    // A new line starts at level 1, so level 3 takes two steps.
    for (int i = 1; i < levelText.toInt(); ++i) Owner.Document.Outline1.LevelPlusOne(index);
    if (expanded) expand.push_back(index);
  }
  // Expanding waits until all lines are in, when the folders have their children.
  for (int index : expand) Owner.Document.Outline1.Expand(index);
}

QString DumpOutline(const TOutlineOwner& Owner) {
  QStringList parts;
  const TOutlineTree& tree = Owner.Document.Outline1;
  for (int k = 1; k <= tree.ItemCount(); ++k) {
    const TmyOutlineItem* item = tree.Data(k);
    // A line without an item shows its own text in parentheses.
    QString title = item ? item->Title : "(" + tree.Text(k) + ")";
    if (item && item->IsFolder) title += '/';
    parts << title + ':' + QString::number(tree.Level(k));
  }
  return parts.join(' ');
}

// Where titles repeat, the first line wins.
int LineOf(const TOutlineOwner& Owner, const QString& Title) {
  for (int k = 1; k <= Owner.Document.Outline1.ItemCount(); ++k)
    if (Owner.Document.Outline1.Data(k) && Owner.Document.Outline1.Data(k)->Title == Title) return k;
  return 0;
}
