/*
 * Checks the replacement of a file through a temporary one that is renamed over the target at the
 * end. Whatever step fails, the old file must stay and the folder must hold no leftovers. The
 * functions return no value on success and the reason as text on failure. The last test covers
 * clearing temporaries that remained in a folder.
 */
#include "app/replacefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "sizelimit_fixture.h"
#include "testsupport.h"

namespace {

// Folders and hidden files are listed too, so a leftover temporary shows up even if its name
// begins with a dot.
QStringList FilesIn(const QString& Folder) {
  return QDir(Folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

}  // namespace

TEST(ReplaceFile, EveryFailingStepKeepsTheOldFileAndLeavesNoTemporary) {
  const struct {
    const char* Step;
    rlim_t Limit;  // bytes a file may grow to, as on a nearly full disk
    bool TargetIsFolder;
    bool FolderMissing;
  } cases[] = {
      {"the first byte refused", 0, false, false},
      {"a write cut short", 100, false, false},
      {"the last bytes refused", 999, false, false},
      {"the temporary file cannot be made", RLIM_INFINITY, false, true},
      {"the rename refused", RLIM_INFINITY, true, false},
  };
  // 1000 bytes against the limits above: 0 stops the first byte, 100 lets a tenth through and 999
  // refuses just the last one.
  const QByteArray bytes(1000, 'n');
  for (const auto& c : cases) {
    TTestHome home(false);
    const QString folder = c.FolderMissing ? home.Path("missing") : home.Path();
    const QString name = folder + "/target";
    if (c.TargetIsFolder) {
      // A file cannot be renamed over a folder, so here the writing succeeds and the final step
      // fails.
      QDir().mkpath(name + "/inside");
    } else if (!c.FolderMissing) {
      WriteFileBytes(name, "the old version");
    }
    std::optional<QString> refused;
    {
      // The limit lives in its own block so that it has ended before the checks and before the
      // next case writes its files.
      TFileSizeLimit limit(c.Limit);
      refused = ReplaceFileBytes(name, bytes);
    }
    ASSERT_TRUE(refused.has_value()) << c.Step;
    EXPECT_FALSE(refused->isEmpty()) << c.Step;
    if (!c.TargetIsFolder && !c.FolderMissing) {
      EXPECT_EQ(ReadFileBytes(name), "the old version") << c.Step;
    }
    if (!c.FolderMissing) {
      EXPECT_EQ(FilesIn(folder), QStringList{"target"}) << c.Step;
    }
  }
}

TEST(ReplaceFile, AWriterThatThrowsKeepsTheOldFile) {
  TTestHome home(false);
  const QString name = home.Path("target");
  WriteFileBytes(name, "old");
  // A TWriteFailure becomes the returned reason, while another exception passes through to the
  // caller. The old file must survive both.
  EXPECT_EQ(ReplaceFile(name, [](QIODevice&) { throw TWriteFailure("refused"); }), QString("refused"));
  EXPECT_THROW(ReplaceFile(name, [](QIODevice&) { throw std::logic_error("other"); }), std::logic_error);
  EXPECT_EQ(ReadFileBytes(name), "old");
  EXPECT_EQ(FilesIn(home.Path()), QStringList{"target"});
}

TEST(ReplaceFile, TheNewVersionReplacesTheOldAndKeepsItsPermissions) {
  TTestHome home(false);
  const QString name = home.Path("target");
  WriteFileBytes(name, "old");
  ::chmod(QFile::encodeName(name).constData(), 0600);
  // The first pass replaces the old file and the second the result of the first, so the
  // permissions have to survive two replacements.
  for (const TDurability durability : {TDurability::Synced, TDurability::Unsynced}) {
    EXPECT_FALSE(ReplaceFileBytes(name, "new version", durability));
    EXPECT_EQ(ReadFileBytes(name), "new version");
    struct stat info {};
    ::stat(QFile::encodeName(name).constData(), &info);
    // The mask drops the file type bits. 0600 is narrower than what a new file usually gets, so a
    // replacement that did not copy the permissions would show.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
  EXPECT_EQ(FilesIn(home.Path()), QStringList{"target"});
}

TEST(StaleTemporaries, OnlyOurTemporaryNamesAreRemoved) {
  TTestHome home(false);
  const QStringList ours = {"index.txt.pmtmp-a1b2c3", "pagemole.ini.pmtmp-zzzzzz", "1000001.cac.new"};
  // Near misses: capitals or too few characters after pmtmp-, a .cac.new name that does not begin
  // with a number, and a further ending after .new.
  const QStringList others = {"index.txt", "1000001.cac",           "notes.pmtmp-ABCDEF", "kept.pmtmp-abc",
                              "x.cac.new", "pagemole-recovery.pmo", "1000001.cac.new.txt"};
  for (const QString& name : ours + others) WriteFileBytes(home.Path(name), "x");
  // A folder stays even when its name fits the pattern.
  QDir().mkpath(home.Path("folder.pmtmp-abcdef"));
  RemoveStaleTemporaries(home.Path());
  QStringList left = others;
  left << "folder.pmtmp-abcdef";
  left.sort();
  EXPECT_EQ(FilesIn(home.Path()), left);
}
