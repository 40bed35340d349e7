#include "outline_fixture.h"

void BuildOutline(TOutlineOwner& Owner, const QStringList& Lines) {
  std::vector<int> expand;
  for (const QString& entry : Lines) {
    const int colon = entry.lastIndexOf(':');
    QString title = entry.left(colon);
    QString levelText = entry.mid(colon + 1);
    const bool expanded = levelText.endsWith('+');
    if (expanded) levelText.chop(1);
    const bool folder = title.endsWith('/');
    if (folder) title.chop(1);
    std::unique_ptr<TmyOutlineItem> item;
    if (folder)
      item = std::make_unique<TmyFolderItem>(&Owner);
    else
      item = std::make_unique<TmyKestrineItem>(&Owner);
    item->Title = title;
    const int index = Owner.Outline1.Add(0, title, std::move(item));
    for (int i = 1; i < levelText.toInt(); ++i) Owner.Outline1.LevelPlusOne(index);
    if (expanded) expand.push_back(index);
  }
  for (int index : expand) Owner.Outline1.Expand(index);
}

QString DumpOutline(const TOutlineOwner& Owner) {
  QStringList parts;
  const TOutlineTree& tree = Owner.Outline1;
  for (int k = 1; k <= tree.ItemCount(); ++k) {
    const TmyOutlineItem* item = tree.Data(k);
    QString title = item ? item->Title : "(" + tree.Text(k) + ")";
    if (item && item->IsFolder) title += '/';
    parts << title + ':' + QString::number(tree.Level(k));
  }
  return parts.join(' ');
}

int LineOf(const TOutlineOwner& Owner, const QString& Title) {
  for (int k = 1; k <= Owner.Outline1.ItemCount(); ++k)
    if (Owner.Outline1.Data(k) && Owner.Outline1.Data(k)->Title == Title) return k;
  return 0;
}
