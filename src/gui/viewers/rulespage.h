#pragma once
// The "Rules" page of the item edit dialog: how the item's copies are compared, what of the page is
// watched and what is left out, and whether the browser renders it first.
#include <QWidget>
#include <optional>

#include "model/comparerules.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

class TRulesPage : public QWidget {
  Q_OBJECT
 public:
  explicit TRulesPage(QWidget* Parent = nullptr);

  void Load(const TCompareRules& Rules);
  // The rules as entered; none (after the message naming the entry and why) when an entry does not
  // parse, so that nothing of it is stored.
  std::optional<TCompareRules> Rules() const;

  QComboBox* CompareModeCombo;
  QComboBox* IgnoreDatesCombo;
  QPlainTextEdit* WatchOnlyEdit;
  QPlainTextEdit* IgnoreEdit;
  QPlainTextEdit* IgnoreTextEdit;
  QPlainTextEdit* CountOnlyWhenEdit;
  QPlainTextEdit* NumberConditionsEdit;
  QPlainTextEdit* JsonPathEdit;
  QComboBox* RenderCombo;
  QLineEdit* WaitForEdit;

 private:
  TCompareRules Loaded;
};
