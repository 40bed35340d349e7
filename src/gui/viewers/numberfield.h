#pragma once
// A field for a whole number in a range. It takes any digits typed, since a spin box and an int
// validator both drop the keystroke that goes past the maximum (12 in 1..10 would become 1), and a
// number outside the range is refused, with the range named, instead of being changed into another.
#include <QLineEdit>
#include <optional>

class TNumberField : public QLineEdit {
  Q_OBJECT
 public:
  // Name is how the message names the field: "Copies kept" in "Copies kept must be between 1 and 10.".
  TNumberField(const QString& AName, int AMin, int AMax, QWidget* Parent);

  // The number, when the text is one within the range.
  std::optional<int> Number() const;
  void SetNumber(int Value) { setText(QString::number(Value)); }
  QString RangeMessage() const;
  // Says why the text is refused and selects it, on whichever page of a notebook it sits; false when
  // the text holds.
  bool Refused();

  const QString FieldName;
  const int Min;
  const int Max;
};
