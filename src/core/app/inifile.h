#pragma once
// A settings file with the rules of a Windows private-profile file: section and key names compared
// ignoring case, values taken as they stand, integers read from their leading digits with the caller's
// default, every other line kept as it is. Each write replaces the file through a temporary file.
#include <QString>
#include <QStringList>

class TIniFile {
 public:
  explicit TIniFile(QString FileName);
  // The file as these bytes hold it; writes still go to FileName.
  TIniFile(QString FileName, const QByteArray& Bytes);

  QString ReadString(const QString& Section, const QString& Key, const QString& Default) const;
  qint32 ReadInteger(const QString& Section, const QString& Key, qint32 Default) const;
  bool ReadBool(const QString& Section, const QString& Key, bool Default) const;

  // Both return false when the file could not be written.
  bool WriteString(const QString& Section, const QString& Key, const QString& Value);
  bool WriteInteger(const QString& Section, const QString& Key, qint32 Value);

  const QString& FileName() const { return Name; }

 private:
  // Index of the key's line inside the section, or -1; SectionLine gets the section's header line or -1.
  qsizetype FindKey(const QString& Section, const QString& Key, qsizetype* SectionLine = nullptr) const;

  QString Name;
  QStringList Lines;
};
