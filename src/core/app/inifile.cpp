/*
 * Holds a settings file as a list of lines and answers each read by scanning it for a section
 * header and then a key. Integer and boolean reads go through the string read, and a write changes
 * or adds one line, then puts the whole list back on disk. An object knows the file as it was when
 * constructed plus its own writes, so a second object on the same file does not see them.
 */
#include "app/inifile.h"

#include <QFile>
#include <limits>

#include "app/replacefile.h"

namespace {

QString SectionName(const QString& Line) {
  const QString line = Line.trimmed();
  if (!line.startsWith(QLatin1Char('['))) return {};
  const qsizetype close = line.indexOf(QLatin1Char(']'));
  return close < 0 ? QString() : line.mid(1, close - 1).trimmed();
}

// A header with no closing bracket still ends the section before it, though SectionName gives it
// an empty name.
bool IsSectionLine(const QString& Line) {
  return Line.trimmed().startsWith(QLatin1Char('['));
}

QString KeyOf(const QString& Line) {
  const qsizetype eq = Line.indexOf(QLatin1Char('='));
  return eq < 0 ? QString() : Line.left(eq).trimmed();
}

QString ValueOf(const QString& Line) {
  return Line.mid(Line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

}  // namespace

TIniFile::TIniFile(QString FileName) : Name(std::move(FileName)) {
  QFile file(Name);
  if (file.open(QIODevice::ReadOnly)) *this = TIniFile(Name, file.readAll());
}

TIniFile::TIniFile(QString FileName, const QByteArray& Bytes) : Name(std::move(FileName)) {
  if (Bytes.isEmpty()) return;
  Lines = QString::fromUtf8(Bytes).split(QLatin1Char('\n'));
  for (QString& line : Lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  // The final line break leaves an empty last element; WriteString adds that break again, so
  // keeping the element would grow the file by a blank line per write.
  if (!Lines.isEmpty() && Lines.last().isEmpty()) Lines.removeLast();
}

qsizetype TIniFile::FindKey(const QString& Section, const QString& Key, qsizetype* SectionLine) const {
  if (SectionLine) *SectionLine = -1;
  bool inSection = false;
  for (qsizetype i = 0; i < Lines.size(); ++i) {
    if (IsSectionLine(Lines[i])) {
      // Only the first section of a given name is searched; a later one with the same name is
      // never reached.
      if (inSection) return -1;
      inSection = SectionName(Lines[i]).compare(Section, Qt::CaseInsensitive) == 0;
      if (inSection && SectionLine) *SectionLine = i;
    } else if (inSection && KeyOf(Lines[i]).compare(Key, Qt::CaseInsensitive) == 0 &&
               !KeyOf(Lines[i]).isEmpty()) {
      return i;
    }
  }
  return -1;
}

QString TIniFile::ReadString(const QString& Section, const QString& Key, const QString& Default) const {
  const qsizetype line = FindKey(Section, Key);
  return line < 0 ? Default : ValueOf(Lines[line]);
}

qint32 TIniFile::ReadInteger(const QString& Section, const QString& Key, qint32 Default) const {
  const QString value = ReadString(Section, Key, QString());
  qsizetype i = 0;
  const bool negative = value.startsWith(QLatin1Char('-'));
  if (negative || value.startsWith(QLatin1Char('+'))) i = 1;
  if (i >= value.size() || !value[i].isDigit()) return Default;
  qint64 number = 0;
  for (; i < value.size() && value[i].isDigit(); ++i) {
    number = number * 10 + value[i].digitValue();
    // Capped at 4294967295 so that a long run of digits cannot overflow the 64-bit sum. 3000000000
    // passes and wraps to -1294967296; 5000000000 is capped and becomes -1.
    if (number > std::numeric_limits<quint32>::max()) number = std::numeric_limits<quint32>::max();
  }
  // A 32-bit value, as the platform reads it: larger numbers wrap.
  return static_cast<qint32>(static_cast<quint32>(negative ? -number : number));
}

bool TIniFile::ReadBool(const QString& Section, const QString& Key, bool Default) const {
  return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const QString& Section, const QString& Key, const QString& Value) {
  qsizetype sectionLine = -1;
  const qsizetype line = FindKey(Section, Key, &sectionLine);
  const QString entry = Key + QLatin1Char('=') + Value;
  if (line >= 0) {
    Lines[line] = entry;
  } else if (sectionLine >= 0) {
    // A new key goes after the section's last non-blank line, keeping the gap before the next
    // header. With "[A]", "x=1", "", "[B]", end runs to 3, steps back to 2, and the entry lands
    // under "x=1".
    qsizetype end = sectionLine + 1;
    while (end < Lines.size() && !IsSectionLine(Lines[end])) ++end;
    while (end > sectionLine + 1 && Lines[end - 1].trimmed().isEmpty()) --end;
    Lines.insert(end, entry);
  } else {
    if (!Lines.isEmpty() && !Lines.last().trimmed().isEmpty()) Lines.append(QString());
    Lines.append(QLatin1Char('[') + Section + QLatin1Char(']'));
    Lines.append(entry);
  }
  // ReplaceFileBytes returns a reason only on failure, hence the negation. Lines keeps the change
  // even then.
  return !ReplaceFileBytes(Name, (Lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8());
}

bool TIniFile::WriteInteger(const QString& Section, const QString& Key, qint32 Value) {
  return WriteString(Section, Key, QString::number(Value));
}
