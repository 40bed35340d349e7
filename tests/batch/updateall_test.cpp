// The real program in batch mode against a real HTTP server on 127.0.0.1, as cron would run it: no
// display, no terminal.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "app/datetime.h"
#include "app/settings.h"
#include "batch_fixture.h"
#include "cache/cacheindex.h"
#include "cache/history.h"
#include "documents/outlinefiles.h"
#include "model/kestitem.h"
#include "testsupport.h"

namespace {

// The test lays out a served folder, a startup document, an index and a settings file, then runs
// the program twice over them. The first run meets two pages without a stored copy, the second one
// edited page and one untouched page, so the counts and the history must differ between the runs.
TEST(BatchMode, UpdateallRetrievesEveryPageStoresItAndQuits) {
  TTestHome home;
  QDir(home.Path()).mkdir("site");
  WriteFileBytes(home.Path("site/a.html"), "<html>first page</html>");
  WriteFileBytes(home.Path("site/b.html"), "<html>second page</html>");
  THttpServer server(home.Path("site"));
  // Without a port the page addresses built below would lead nowhere, so the test stops here.
  ASSERT_GT(server.Port, 0);

  // The startup document: a page at the top and one inside a folder.
  qint32 idA = 0, idB = 0;
  {
    // The owner and its document live in this block alone and are gone before Cache is deleted
    // below.
    TFakeOwner owner;
    auto a = std::make_unique<TmyKestrineItem>(&owner.Status);
    DrawCacheID(a.get());
    a->Title = "Page A";
    a->Path = server.Url("a.html");
    // The number is copied while the pointer still holds the item, because std::move in the Add
    // call leaves it empty.
    idA = a->CacheID;
    owner.Document.Outline1.Add(0, "Page A", std::move(a));
    auto folder = std::make_unique<TmyFolderItem>(&owner.Status);
    DrawCacheID(folder.get());
    folder->Title = "Folder";
    const int folderLine = owner.Document.Outline1.Add(0, "Folder", std::move(folder));
    auto b = std::make_unique<TmyKestrineItem>(&owner.Status);
    DrawCacheID(b.get());
    b->Title = "Page B";
    b->Path = server.Url("b.html");
    idB = b->CacheID;
    // Add returns the line of the new item, and LevelPlusOne needs that line to put Page B one
    // level down, under the folder.
    owner.Document.Outline1.LevelPlusOne(owner.Document.Outline1.Add(folderLine, "Page B", std::move(b)));
    ASSERT_TRUE(WriteDocument(&owner.Document, home.Path("start.pmo")));
  }
  delete Cache;  // writes the index the program starts from
  Cache = nullptr;
  // LoadPath leads the program to the document just written, and StampID repeats the value this
  // process holds. /usr/bin/true serves as the browser because it does nothing and succeeds.
  WriteFileBytes(SettingsFileName(),
                 ("[Registration]\nAlreadySetup=1\nLastInstalled=A51\nStampID=" + StampID +
                  "\n[Retrieve]\nMaxRetrievalLevel=1\n[Browser]\nBrowserPath=/usr/bin/true\n"
                  "[Startup]\nLoadPath=" +
                  home.Path("start.pmo") + "\n")
                     .toUtf8());

  // Returns what the run wrote on standard error.
  const auto updateAll = [&home] {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Nor a session bus: the notice of the changes is left out without a word.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS"})
      env.remove(name);
    // Sends the child process to the test's own home, where the settings and the index prepared
    // above lie.
    env.insert("PAGEMOLE_HOME", home.Path());
    program.setProcessEnvironment(env);
    // A read from standard input meets the end of the file at once instead of waiting for a
    // terminal.
    program.setStandardInputFile(QProcess::nullDevice());
    program.start(PAGEMOLE_PROGRAM, {"updateall"});
    program.waitForFinished(60000);
    // The checks in this lambda are EXPECT, since ASSERT returns without a value and the lambda
    // has to return a string. A program still running after 60 seconds is reported here and killed
    // when the QProcess is destroyed.
    EXPECT_EQ(program.state(), QProcess::NotRunning) << "the program did not end";
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << errors.toStdString() << program.errorString().toStdString();
    EXPECT_FALSE(errors.contains("Error", Qt::CaseInsensitive)) << errors.toStdString();
    EXPECT_FALSE(errors.contains("dbus", Qt::CaseInsensitive)) << errors.toStdString();
    return errors;
  };
  const QString errors = updateAll();
  // Neither page had a stored copy, so both count as changed in the summary, although no history
  // is written for them.
  EXPECT_TRUE(errors.contains("Retrieved 2: 2 changed, 0 failed\n")) << errors.toStdString();

  for (const auto& [id, body] : {std::pair{idA, QByteArray("<html>first page</html>")},
                                 std::pair{idB, QByteArray("<html>second page</html>")}}) {
    // The stored file begins with the server's status line and ends with the page itself. What
    // lies between is left out of the comparison.
    const QByteArray stored = ReadFileBytes(CacheDir + QStringLiteral("/%1.cac").arg(id));
    EXPECT_TRUE(stored.startsWith("HTTP/1.0 200")) << id;
    EXPECT_TRUE(stored.endsWith(body)) << id;
  }

  // Lines end in CR LF, so the split leaves an empty part after the last one, which SkipEmptyParts
  // drops.
  const QStringList lines =
      QString::fromUtf8(ReadFileBytes(CacheIndexFileName())).split("\r\n", Qt::SkipEmptyParts);
  // One LastID line and one line for each of the two pages. This is an ASSERT because lines[0] is
  // read next.
  ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("LastID=%1").arg(std::max(idA, idB)));
  const struct {
    qint32 Id;
    QString Path, Title;
  } entries[] = {{idA, server.Url("a.html"), "Page A"}, {idB, server.Url("b.html"), "Page B"}};
  for (const auto& e : entries) {
    // The equals sign is part of the prefix so that number 12 would not match a line beginning
    // with 123=.
    const QString prefix = QString::number(e.Id) + '=';
    const auto line =
        std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); });
    ASSERT_NE(line, lines.end()) << e.Id;
    const QStringList fields = line->mid(prefix.size()).split('|');
    ASSERT_EQ(fields.size(), 4) << line->toStdString();
    EXPECT_NE(fields[0], DateTimeToText(Never)) << "changed on its first retrieval";
    EXPECT_TRUE(TextToDateTime(fields[0]).has_value()) << fields[0].toStdString();
    EXPECT_EQ(fields[1], DateTimeToText(Never)) << "never looked at";
    EXPECT_EQ(fields[2], e.Path);
    EXPECT_EQ(fields[3], e.Title);
  }

  // A first copy is no change of the page; the next run finds one, and history.txt records it.
  EXPECT_FALSE(QFileInfo::exists(HistoryFileName()));
  WriteFileBytes(home.Path("site/a.html"), "<html>first page, second edition</html>");
  // A later time than the first edition's, which the program's conditional request names.
  QFile edition(home.Path("site/a.html"));
  ASSERT_TRUE(edition.open(QIODevice::ReadWrite));
  // HTTP dates count whole seconds, so two editions written within the same second would look
  // equally old and the server could answer that nothing changed. A minute ahead rules that out.
  edition.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
  edition.close();
  const QString again = updateAll();
  EXPECT_TRUE(again.contains("Retrieved 2: 1 changed, 0 failed\n")) << again.toStdString();
  // One record ending in a newline splits into two parts, the record and an empty rest. A second
  // record would make three.
  const QList<QByteArray> history = ReadFileBytes(HistoryFileName()).split('\n');
  ASSERT_EQ(history.size(), 2) << ReadFileBytes(HistoryFileName()).toStdString();
  const QList<QByteArray> fields = history[0].split(' ');
  ASSERT_EQ(fields.size(), 4) << history[0].toStdString();
  EXPECT_EQ(fields[0], QByteArray::number(idA));
  // The third field is the size of the whole stored file, status line included, not of the page
  // alone.
  EXPECT_EQ(fields[2].toLongLong(), QFileInfo(CacheDir + QStringLiteral("/%1.cac").arg(idA)).size());
  EXPECT_EQ(fields[3], "-") << "words are counted when the history is first shown";
}

}  // namespace
