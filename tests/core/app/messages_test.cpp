/*
 * Checks the path from ReportMessage to the message box, using scripted dialogs that record what
 * was shown. Errors get a request to write to support in front of them, and the cursor and the
 * count of open boxes must be back in place afterwards, even when the box throws. Guarded runs a
 * step and reports its failure through the same box.
 */
#include "app/messages.h"

#include <gtest/gtest.h>

#include "app/settings.h"
#include "testsupport.h"

namespace {
const QString Request =
    "IMPORTANT: Please email us (support@pagemole.example) the message below. It will help us fix any bugs "
    "in this program.\r\n\r\n";
}

TEST(ReportMessage, PutsTheRequestBeforeErrorsOnly) {
  TTestHome home;
  ReportMessage("Error - ran out of sockets to grab!");
  // A text counts as an error by how it begins, in any case: this one does, the next does not.
  ReportMessage("errors galore");
  ReportMessage("Already at max retrieval level, but Page wants a socket.");
  const QStringList texts = home.Dialogs().Texts("message");
  ASSERT_EQ(texts.size(), 3);
  EXPECT_EQ(texts[0], Request + "Error - ran out of sockets to grab!");
  EXPECT_EQ(texts[1], Request + "errors galore");
  EXPECT_EQ(texts[2], "Already at max retrieval level, but Page wants a socket.");
  EXPECT_EQ(home.Dialogs().Shown[0].Caption, "Pagemole");
}

TEST(ReportMessage, CutsLongErrorsAt255) {
  TTestHome home;
  // The text has 5 + 195 = 200 characters and the request 122, so of 322 characters the last 67
  // are cut.
  const QString text = "ERROR" + QString(195, 'x');
  ReportMessage(text);
  const QString shown = home.Dialogs().Texts("message").at(0);
  EXPECT_EQ(shown.size(), 255);
  EXPECT_EQ(shown, (Request + text).left(255));
}

TEST(ReportMessage, UsesTheConfiguredSupportAddress) {
  TTestHome home;
  Settings.SupportEmail = "help@example.org";
  EXPECT_TRUE(MessageWithRequest("Error x").contains("(help@example.org)"));
}

TEST(ReportMessage, ShowsTheArrowAndCountsTheOpenBox) {
  TTestHome home;
  home.Dialogs().SetCursor(TCursorShape::HourGlass);
  ReportMessage("Note");
  const auto& shown = home.Dialogs().Shown.at(0);
  EXPECT_EQ(shown.CursorWhileShown, TCursorShape::Arrow);
  // The box itself counts as one while it is open, and the count is back at 0 after it closes.
  EXPECT_EQ(shown.ModalCountWhileShown, 1);
  EXPECT_EQ(ModalMessageCount, 0);
  EXPECT_EQ(home.Dialogs().Cursor(), TCursorShape::HourGlass);
}

namespace {
struct TThrowingDialogs : TScriptedDialogs {
  void MessageBox(const QString&, const QString&) override { throw std::runtime_error("box failed"); }
};
}  // namespace

TEST(ReportMessage, ClosesTheCountWhenTheBoxFails) {
  TTestHome home;
  // The old dialogs are kept and put back at the end. EXPECT_THROW catches the exception, so that
  // last line is reached.
  auto old = InstallDialogs(std::make_unique<TThrowingDialogs>());
  EXPECT_THROW(ReportMessage("Note"), std::runtime_error);
  EXPECT_EQ(ModalMessageCount, 0);
  InstallDialogs(std::move(old));
}

TEST(Guarded, ShowsTheStepsMessageAndRunsItsFailureStepOnlyWhenTheStepFails) {
  TTestHome home;
  int failures = 0;
  EXPECT_TRUE(Guarded(
      "Error in step A.", [] {}, [&] { ++failures; }));
  EXPECT_FALSE(Guarded(
      "Error in step B for " + QString("http://x/"), [] { throw std::runtime_error("x"); },
      [&] { ++failures; }));
  // std::bad_alloc is caught like other exceptions, and the failure step may be left out. The text
  // shown is the one given to Guarded, not the exception's own.
  EXPECT_FALSE(Guarded("Note: no failure step.", [] { throw std::bad_alloc(); }));
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(home.Dialogs().Texts("message"),
            QStringList({Request + "Error in step B for http://x/", "Note: no failure step."}));
}
