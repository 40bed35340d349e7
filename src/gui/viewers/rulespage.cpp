/*
 * Moves an item's comparison rules into editable widgets and back again. Load fills the widgets
 * and keeps a copy of the rules; Rules starts from that copy, overwrites what the widgets hold,
 * and then tries out each entry of the six lists with the parser for its kind. The first entry
 * that fails is reported and the whole result is withheld, so a caller gets either a complete set
 * or nothing. The combo boxes carry their meaning by row number alone, so the order of their texts
 * and the functions that convert rows to values have to change together.
 */
#include "viewers/rulespage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>

#include "app/messages.h"
#include "compare/conditions.h"
#include "compare/jsonpath.h"
#include "compare/pattern.h"
#include "compare/selectors.h"
#include "viewers/named.h"

namespace {

// The combo boxes list the global choice first, then the values of the setting in order.
int ChoiceIndex(qint32 Value) {
  // The values count from 0 and the rows after the global one from 1: value 0 is row 1, value 1 is
  // row 2.
  return Value == AsGlobalSetting ? 0 : Value + 1;
}

// The inverse of ChoiceIndex, so a value loaded and read back unchanged stays the same: row 2
// gives 1, which ChoiceIndex puts on row 2 again.
qint32 ChoiceValue(const QComboBox* Combo) {
  return Combo->currentIndex() == 0 ? AsGlobalSetting : Combo->currentIndex() - 1;
}

// "Render with the browser" lists on before off.
constexpr qint32 RenderChoices[] = {AsGlobalSetting, 1, 0};

// The row is the value's place in RenderChoices: 1 is row 1 and 0 is row 2. A value not in the
// table is shown as the global setting, and is then read back as that.
int RenderIndex(qint32 Value) {
  const auto found = std::find(std::begin(RenderChoices), std::end(RenderChoices), Value);
  return found == std::end(RenderChoices) ? 0 : int(found - std::begin(RenderChoices));
}

// One entry for each line that holds more than white space, trimmed at both ends: " a ", an empty
// line and "b" give "a" and "b". An empty edit gives an empty list, and the entries keep the order
// typed.
QStringList Lines(const QPlainTextEdit* Edit) {
  QStringList lines;
  for (const QString& line : Edit->toPlainText().split('\n'))
    if (!line.trimmed().isEmpty()) lines << line.trimmed();
  return lines;
}

// Tab moves on to the next field instead of typing a tab into the list. The height is fixed at
// three lines of the edit's font and 12 pixels more; longer lists scroll.
QPlainTextEdit* ListEdit(QWidget* Parent, const char* Name, const QString& Hint) {
  auto* edit = Named(new QPlainTextEdit(Parent), Name);
  edit->setPlaceholderText(Hint);
  edit->setTabChangesFocus(true);
  edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 3 + 12);
  return edit;
}

// Why a pattern does not compile; empty when it does.
QString PatternError(const QString& Pattern) {
  // Compile gives either the pattern or a text saying what is wrong, so finding a QString in the
  // result means that it failed.
  const auto compiled = TPattern::Compile(Pattern);
  const QString* error = std::get_if<QString>(&compiled);
  return error ? *error : QString();
}

// The three texts go in with one arg call, so a "%2" or "%3" that is part of the user's entry is
// left as typed. With chained calls it would be taken for a place to fill.
QString Refusal(const char* List, const QString& Entry, const QString& Why) {
  return QStringLiteral("The \"%1\" entry \"%2\" cannot be used: %3.").arg(List, Entry, Why);
}

}  // namespace

TRulesPage::TRulesPage(QWidget* Parent) : QWidget(Parent) {
  setObjectName("RulesPage");
  auto* form = new QFormLayout(this);
  CompareModeCombo = Named(new QComboBox(this), "CompareModeCombo");
  // The rows after the first stand for the values 0 and 1, as ChoiceIndex and ChoiceValue count
  // them; a new choice goes at the end.
  CompareModeCombo->addItems(
      {"As the global setting", "The bytes of the response", "The text a reader sees"});
  IgnoreDatesCombo = Named(new QComboBox(this), "IgnoreDatesCombo");
  IgnoreDatesCombo->addItems(
      {"As the global setting", "Count every change", "Ignore changed dates, times and counters"});
  WatchOnlyEdit = ListEdit(this, "WatchOnlyEdit", "CSS selectors, or XPath starting with \"/\"; one a line");
  IgnoreEdit = ListEdit(this, "IgnoreEdit", "CSS selectors of parts to leave out; one a line");
  IgnoreTextEdit = ListEdit(this, "IgnoreTextEdit", "Regular expressions; one a line");
  CountOnlyWhenEdit =
      ListEdit(this, "CountOnlyWhenEdit", "A text, or a regular expression between slashes; one a line");
  NumberConditionsEdit = ListEdit(
      this, "NumberConditionsEdit",
      "price: .price below 50 (or $.price; above 50, changes by at least 10 %, changes); one a line");
  JsonPathEdit =
      ListEdit(this, "JsonPathEdit", "Of a JSON response: paths such as $.items[*].price; one a line");
  RenderCombo = Named(new QComboBox(this), "RenderCombo");
  // In the order of RenderChoices, which Rules indexes with the row.
  RenderCombo->addItems({"As the global setting", "On", "Off"});
  WaitForEdit = Named(new QLineEdit(this), "WaitForEdit");
  WaitForEdit->setPlaceholderText("A CSS selector the rendered page is waited for; empty: none");
  form->addRow("Compare:", CompareModeCombo);
  form->addRow("Dates and times:", IgnoreDatesCombo);
  form->addRow("Render with the browser:", RenderCombo);
  form->addRow("Wait for:", WaitForEdit);
  form->addRow(new QLabel("In text mode only:", this));
  form->addRow("Watch only:", WatchOnlyEdit);
  form->addRow("Watch the JSON at:", JsonPathEdit);
  form->addRow("Ignore:", IgnoreEdit);
  form->addRow("Ignore text:", IgnoreTextEdit);
  form->addRow("Count only when:", CountOnlyWhenEdit);
  form->addRow("Count only when a number:", NumberConditionsEdit);
}

// Call this before Rules: the copy kept here supplies the fields that have no widget. Each list is
// joined with line breaks, which Lines splits again, so an entry has to fit on one line.
void TRulesPage::Load(const TCompareRules& Rules) {
  Loaded = Rules;
  CompareModeCombo->setCurrentIndex(ChoiceIndex(Rules.CompareMode));
  IgnoreDatesCombo->setCurrentIndex(ChoiceIndex(Rules.IgnoreDates));
  WatchOnlyEdit->setPlainText(Rules.WatchOnly.join('\n'));
  IgnoreEdit->setPlainText(Rules.Ignore.join('\n'));
  IgnoreTextEdit->setPlainText(Rules.IgnoreText.join('\n'));
  CountOnlyWhenEdit->setPlainText(Rules.CountOnlyWhen.join('\n'));
  NumberConditionsEdit->setPlainText(Rules.NumberConditions.join('\n'));
  JsonPathEdit->setPlainText(Rules.JsonPaths.join('\n'));
  RenderCombo->setCurrentIndex(RenderIndex(Rules.Render));
  WaitForEdit->setText(Rules.WaitFor);
}

std::optional<TCompareRules> TRulesPage::Rules() const {
  // Starts from what was loaded, so the fields this page does not edit stay as they were.
  TCompareRules rules = Loaded;
  rules.CompareMode = ChoiceValue(CompareModeCombo);
  rules.IgnoreDates = ChoiceValue(IgnoreDatesCombo);
  rules.WatchOnly = Lines(WatchOnlyEdit);
  rules.Ignore = Lines(IgnoreEdit);
  rules.IgnoreText = Lines(IgnoreTextEdit);
  rules.CountOnlyWhen = Lines(CountOnlyWhenEdit);
  rules.NumberConditions = Lines(NumberConditionsEdit);
  rules.JsonPaths = Lines(JsonPathEdit);
  // Needs a current row. The box has one from the start, as adding rows to an empty combo box
  // selects the first.
  rules.Render = RenderChoices[RenderCombo->currentIndex()];
  rules.WaitFor = WaitForEdit->text().trimmed();
  // Holds the first refusal only: each check below writes to it just while it is empty. The order
  // of the checks therefore decides which of several bad entries the user is told about.
  QString refusal;
  const auto checkSelectors = [&refusal](const char* List, const QStringList& Entries) {
    for (const QString& entry : Entries)
      if (const QString error = CompileSelector(entry).Error; refusal.isEmpty() && !error.isEmpty())
        refusal = Refusal(List, entry, error);
  };
  checkSelectors("Watch only", rules.WatchOnly);
  checkSelectors("Ignore", rules.Ignore);
  for (const QString& entry : rules.JsonPaths)
    if (const QString error = CompileJsonPath(entry).Error; refusal.isEmpty() && !error.isEmpty())
      refusal = Refusal("Watch the JSON at", entry, error);
  for (const QString& entry : rules.IgnoreText)
    if (const QString error = PatternError(entry); refusal.isEmpty() && !error.isEmpty())
      refusal = Refusal("Ignore text", entry, error);
  for (const QString& entry : rules.CountOnlyWhen) {
    // Only an entry between slashes is compiled, without them: "/ab/" has 4 characters, so the 2
    // from position 1 are taken. A lone "/" is too short to have both slashes and counts as plain
    // text, which is not refused.
    const bool pattern = entry.size() > 1 && entry.startsWith('/') && entry.endsWith('/');
    if (const QString error = pattern ? PatternError(entry.mid(1, entry.size() - 2)) : QString();
        refusal.isEmpty() && !error.isEmpty())
      refusal = Refusal("Count only when", entry, error);
  }
  for (const QString& entry : rules.NumberConditions)
    if (const QString error = ParseCondition(entry).Error; refusal.isEmpty() && !error.isEmpty())
      refusal = Refusal("Count only when a number", entry, error);
  if (refusal.isEmpty()) return rules;
  ReportMessage(refusal);
  return std::nullopt;
}
