// Writes the program's icon as PNG files at the given sizes, for the install: makeicons FOLDER SIZE...
#include <QApplication>
#include <QDir>

#include "viewers/programicon.h"

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() < 3) return 2;
  const QDir folder(arguments[1]);
  for (const QString& size : arguments.mid(2))
    if (!ProgramIconPicture(size.toInt()).save(folder.filePath(size + QStringLiteral(".png")))) return 1;
  return 0;
}
