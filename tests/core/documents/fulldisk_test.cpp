// Every writer of a file that replaces another, on a real file system that refuses bytes: under a file
// size limit, and on a nearly full tmpfs where the test may mount one. The old file stays whole, no
// temporary file is left, and the step's own message is shown.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <functional>

#include "app/datetime.h"
#include "app/inifile.h"
#include "app/settings.h"
#include "cache/cachefile.h"
#include "cache/cacheindex.h"
#include "documents/outlinefiles.h"
#include "documents_fixture.h"
#include "model/kestitem.h"
#include "sizelimit_fixture.h"
#include "smalldisk_fixture.h"
#include "testsupport.h"

namespace {

constexpr int Pages = 300;  // enough for every new version to need more than a few kilobytes
// Read as an index too, so it carries the counter and a line the index reads whole.
QByteArray OldBytes() {
  const QString date = DateTimeToText(45000.5);
  return ("LastID=1000000\r\n1000000=" + date + "|" + date +
          "|http://old/|the old version, which must survive\r\n")
      .toUtf8();
}

struct TWriter {
  const char* Name;
  const char* FileName;
  // The step's message; a regular expression, or empty where the caller is told by the result alone.
  const char* Message;
  std::function<void(const QString& Folder)> Write;
};

void FillOutline(TFakeOwner& Owner) {
  for (int i = 0; i < Pages; ++i) AddPage(Owner, 1, "page " + QString::number(i), "http://host.example/p");
}

const std::vector<TWriter>& Writers() {
  static const std::vector<TWriter> writers = {
      {"cache index", "index.txt",
       "^The cache index could not be written: [^.]+\\. The old index is kept\\.$",
       [](const QString&) {
         for (int i = 0; i < Pages; ++i)
           Cache->SetValue(QString::number(2000000 + i), "x|y|http://host.example/long/path|A title");
         delete Cache;
         Cache = nullptr;
       }},
      {"cache file", "1000001.cac",
       "^The copy of http://host\\.example/p could not be written to .+/1000001\\.cac: [^.]+\\.$",
       [](const QString&) {
         TmyKestrineItem item(nullptr);
         item.CacheID = 1000001;
         item.Path = "http://host.example/p";
         item.Data = QByteArray(20000, 'c');
         item.DataSize = static_cast<qint32>(item.Data.size());
         WriteCacheFile(&item);
       }},
      {"document", "outline.pmo",
       "^The file .+/outline\\.pmo could not be written: [^.]+\\. The old file is kept\\.$",
       [](const QString& Folder) {
         TFakeOwner owner;
         FillOutline(owner);
         EXPECT_FALSE(WriteDocument(&owner.Document, Folder + "/outline.pmo"));
         EXPECT_NE(owner.Status.StatusText(), "Done writing file.");
       }},
      {"bookmark export", "out.htm",
       "^The file .+/out\\.htm could not be written: [^.]+\\. The old file is kept\\.$",
       [](const QString& Folder) {
         TFakeOwner owner;
         FillOutline(owner);
         EXPECT_FALSE(ExportBookmarks(&owner.Document, Folder + "/out.htm"));
       }},
      {"settings", "pagemole.ini", "",
       [](const QString& Folder) {
         EXPECT_FALSE(TIniFile(Folder + "/pagemole.ini").WriteString("Outline", "Long", QString(20000, 'v')));
       }},
  };
  return writers;
}

// The old file of the writer, and the cache index the writers need, in Folder.
void Prepare(const QString& Folder, const TWriter& Writer) {
  CacheDir = Folder;
  WriteFileBytes(Folder + "/" + Writer.FileName, OldBytes());
  EnsureCacheIndex();
  Cache = new TmyCache();
}

// Only the old file of the writer is left, next to the index and the filler of a small disk.
void ExpectOldFileOnly(const QString& Folder, const TWriter& Writer, const QString& How) {
  EXPECT_EQ(ReadFileBytes(Folder + "/" + Writer.FileName), OldBytes()) << Writer.Name << How.toStdString();
  QStringList files = QDir(Folder).entryList(QDir::Files | QDir::Hidden);
  files.removeAll("filler");
  files.removeAll("index.journal");
  if (Writer.FileName != QString("index.txt")) files.removeAll("index.txt");
  EXPECT_EQ(files, QStringList{Writer.FileName}) << Writer.Name << How.toStdString();
}

void ExpectMessage(TTestHome& Home, const TWriter& Writer, const QString& How) {
  const QStringList messages = Home.Dialogs().Texts("message");
  if (QString(Writer.Message).isEmpty()) {
    EXPECT_TRUE(messages.isEmpty()) << Writer.Name << How.toStdString();
    return;
  }
  ASSERT_EQ(messages.size(), 1) << Writer.Name << How.toStdString();
  EXPECT_TRUE(QRegularExpression(Writer.Message).match(messages[0]).hasMatch())
      << Writer.Name << How.toStdString() << ": " << messages[0].toStdString();
}

}  // namespace

TEST(FullDisk, EveryWriterUnderAFileSizeLimitKeepsTheOldFile) {
  for (const rlim_t limit : {rlim_t{0}, rlim_t{10}, rlim_t{4096}}) {
    for (const TWriter& writer : Writers()) {
      TTestHome home(false);
      const QString folder = home.Path();
      Prepare(folder, writer);
      {
        TFileSizeLimit refusing(limit);
        writer.Write(folder);
      }
      const QString how = " with a limit of " + QString::number(limit);
      ExpectOldFileOnly(folder, writer, how);
      ExpectMessage(home, writer, how);
    }
  }
}

TEST(FullDisk, EveryWriterOnANearlyFullDiskKeepsTheOldFile) {
  for (const TWriter& writer : Writers()) {
    TTestHome home(false);
    TSmallDisk disk(256 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk to fill: " << disk.Why().toStdString();
    Prepare(disk.Path(), writer);
    disk.Fill(4096);
    writer.Write(disk.Path());
    ExpectOldFileOnly(disk.Path(), writer, " on a full disk");
    ExpectMessage(home, writer, " on a full disk");
    delete Cache;  // while the disk is still there
    Cache = nullptr;
  }
}
