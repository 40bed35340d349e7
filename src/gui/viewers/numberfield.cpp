/*
 * Lets digits be typed freely and judges the number only when asked. Number decides whether the
 * text holds, and Refused builds on it to tell the user and bring the field into view.
 */
#include "viewers/numberfield.h"

#include <QRegularExpressionValidator>
#include <QTabWidget>

#include "app/messages.h"

TNumberField::TNumberField(const QString& AName, int AMin, int AMax, QWidget* Parent)
    : QLineEdit(Parent), FieldName(AName), Min(AMin), Max(AMax) {
  setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
}

// An empty text and one too long for 64 bits both fail the conversion. In 1..10, "12" converts but
// gives nothing.
std::optional<int> TNumberField::Number() const {
  bool ok = false;
  const qlonglong value = text().toLongLong(&ok);
  if (!ok || value < Min || value > Max) return std::nullopt;
  return static_cast<int>(value);
}

QString TNumberField::RangeMessage() const {
  return QStringLiteral("%1 must be between %2 and %3.").arg(FieldName).arg(Min).arg(Max);
}

bool TNumberField::Refused() {
  if (Number()) return false;
  ReportMessage(RangeMessage());
  // A tab page's parent is the notebook's inner stack, so the notebook itself is two levels up.
  for (QWidget* page = this; page && page->parentWidget(); page = page->parentWidget())
    if (auto* notebook = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
        notebook && notebook->indexOf(page) >= 0) {
      notebook->setCurrentWidget(page);
      break;
    }
  setFocus();
  selectAll();
  return true;
}
