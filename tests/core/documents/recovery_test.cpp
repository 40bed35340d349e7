/*
 * Follows an outline with unsaved changes from the signal that ends it to the question at the next
 * start. EndForSignal writes the recovery file, AskAboutRecovery turns the user's answer into a
 * choice, and OpenRecoveryFile loads the outline and removes the file. The link between these
 * steps is the file at RecoveryFileName, so the tests look at whether it exists after each stage.
 */
#include "documents/recovery.h"

#include <gtest/gtest.h>

#include <QFile>

#include "app/settings.h"
#include "documents_fixture.h"
#include "startup/startup.h"
#include "testsupport.h"

namespace {

// An outline with unsaved changes, ended by a signal.
QStringList EndWithUnsavedChanges() {
  // The owner goes away on return, so the recovery file is what remains of the outline; the
  // returned description is what a reopened one is compared with.
  TFakeOwner owner;
  AddFolder(owner, 1, "News", true);
  AddPage(owner, 2, "Daily", "http://news.example/");
  owner.Document.CurrentFileName = "/somewhere/outline.pmo";
  owner.Document.SetModified(true);
  EndForSignal(owner);
  return Describe(owner);
}

}  // namespace

TEST(Recovery, ASignalWritesOnlyAnOutlineWithUnsavedChangesAndNeverOverTheDocument) {
  TTestHome home;
  TFakeOwner saved;
  AddPage(saved, 1, "Saved", "http://saved.example/");
  // SetModified was not called on this outline, so there is nothing to rescue.
  EndForSignal(saved);
  EXPECT_FALSE(QFile::exists(RecoveryFileName()));
  EndWithUnsavedChanges();
  EXPECT_TRUE(QFile::exists(RecoveryFileName()));
  EXPECT_FALSE(QFile::exists("/somewhere/outline.pmo"));
  EXPECT_TRUE(home.Dialogs().Shown.empty()) << "a signal asks nothing";
}

TEST(Recovery, OpenedItIsAnUntitledChangedOutlineAndTheFileGoes) {
  TTestHome home;
  const QStringList before = EndWithUnsavedChanges();
  // The answer has to be in place before the question is asked.
  home.Dialogs().Answers = {TAnswer::Yes};
  ASSERT_EQ(AskAboutRecovery(), TRecoveryChoice::Open);
  EXPECT_TRUE(home.Dialogs().Texts("yesnocancel").first().contains(RecoveryFileName()));
  TFakeOwner reopened;
  EXPECT_TRUE(OpenRecoveryFile(reopened.Document));
  EXPECT_EQ(Describe(reopened), before);
  EXPECT_TRUE(reopened.Document.Modified());
  EXPECT_TRUE(reopened.Document.CurrentFileName.isEmpty()) << "Save asks for a name";
  EXPECT_FALSE(QFile::exists(RecoveryFileName()));
  // With the file gone there is nothing left to ask about.
  EXPECT_EQ(AskAboutRecovery(), TRecoveryChoice::None);
}

TEST(Recovery, DeclinedItGoesUnansweredOrInBatchModeItStays) {
  const struct {
    TAnswer Answer;
    bool Batch;
    TRecoveryChoice Choice;
    bool Kept;
  } cases[] = {
      {TAnswer::No, false, TRecoveryChoice::Declined, false},
      {TAnswer::Cancel, false, TRecoveryChoice::Kept, true},
      {TAnswer::Yes, true, TRecoveryChoice::Kept, true},
  };
  for (const auto& c : cases) {
    TTestHome home;
    EndWithUnsavedChanges();
    if (c.Batch) CommandLine = QStringList{"updateall"};
    // In the batch case the Yes must stay unused: had the question been asked, the choice would be
    // Open, not Kept.
    home.Dialogs().Answers = {c.Answer};
    EXPECT_EQ(AskAboutRecovery(), c.Choice);
    EXPECT_EQ(QFile::exists(RecoveryFileName()), c.Kept);
    EXPECT_EQ(home.Dialogs().Shown.empty(), c.Batch) << "batch mode asks nothing";
    // CommandLine is shared by the whole program, so a leftover "updateall" would put later tests
    // in batch mode.
    CommandLine.clear();
  }
}
