/*
 * Loads the file named by Settings.LoadPath into an empty document and checks the outline lines,
 * the current file name and the dialogs that result. Settings, StampID and LoadingStartupFile are
 * shared globals, so a case sets what it needs before calling LoadStartupFile.
 */
#include <gtest/gtest.h>

#include "app/settings.h"
#include "documents/outlinefiles.h"
#include "documents_fixture.h"
#include "startup/startup.h"

TEST(StartupFile, OpensADocumentOrABookmarkFileByItsExtension) {
  struct TCase {
    const char* Name;
    int Lines;
    bool Named;
  } cases[] = {
      {"outline.pmo", 2, true}, {"OUTLINE.PMO", 2, true},  {"marks.HtM", 1, false},
      {"marks.html", 1, false}, {"missing.pmo", 0, false}, {"notes.txt", 0, false},
  };
  for (const TCase& c : cases) {
    TTestHome home;
    {
      TFakeOwner writer;
      AddFolder(writer, 1, "F");
      AddPage(writer, 2, "P", "http://p/");
      StampID = "ZZZZZZZZ";  // written elsewhere: the startup load shows no notice for it
      ASSERT_TRUE(WriteDocument(&writer.Document, home.Path("outline.pmo")));
      StampID = "ABCDEFGH";
    }
    // Where the file system ignores capitals this copy fails because the name exists, and the
    // upper-case path opens the first file.
    QFile::copy(home.Path("outline.pmo"), home.Path("OUTLINE.PMO"));
    for (const char* name : {"marks.HtM", "marks.html", "notes.txt"})
      WriteFileBytes(home.Path(name), "<DL><p>\n<DT><A HREF=\"http://m/\">M</A>\n</DL><p>\n");
    home.Dialogs().Shown.clear();

    Settings.LoadPath = home.Path(c.Name);
    TStatusTextOwner owner;
    LoadStartupFile(&owner.Document);
    EXPECT_EQ(owner.Document.Outline1.ItemCount(), c.Lines) << c.Name;
    EXPECT_EQ(owner.Document.CurrentFileName, c.Named ? Settings.LoadPath : QString()) << c.Name;
    EXPECT_TRUE(home.Dialogs().Shown.empty()) << c.Name;
    EXPECT_FALSE(LoadingStartupFile) << c.Name;
  }
}

TEST(StartupFile, NothingWithoutAFormOrAPath) {
  TTestHome home;
  TFakeOwner owner;
  // Each call lacks one thing: this one the path, the next the document.
  LoadStartupFile(&owner.Document);
  Settings.LoadPath = home.Path("a.pmo");
  LoadStartupFile(nullptr);
  EXPECT_FALSE(LoadingStartupFile);
  EXPECT_TRUE(home.Dialogs().Shown.empty());
}

TEST(StartupFile, ADocumentReadOnlyInPartStaysUntitled) {
  TTestHome home;
  {
    TFakeOwner writer;
    AddFolder(writer, 1, "F");
    AddPage(writer, 2, "P", "http://p/");
    ASSERT_TRUE(WriteDocument(&writer.Document, home.Path("outline.pmo")));
  }
  QFile file(home.Path("outline.pmo"));
  // Only the tail is lost, so the items before it can still be read.
  ASSERT_TRUE(file.resize(file.size() - 10));

  Settings.LoadPath = home.Path("outline.pmo");
  TStatusTextOwner owner;
  LoadStartupFile(&owner.Document);
  EXPECT_TRUE(owner.Document.CurrentFileName.isEmpty());
  EXPECT_TRUE(home.Dialogs().Texts().join('|').contains(
      "The file is damaged; the items before the damage were read."));
}
