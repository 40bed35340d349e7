// The notices at the ends of retrievals: the desktop notice of a batch of changes, sent to a fake
// notification service on a private session bus, and the summary of a real retrieve all.
#include "outline/retrievalnotices.h"

#include <QDBusConnection>
#include <QProcess>

#include "app/notifications.h"
#include "retrieval_fixture.h"

namespace {

// Answers Notify as a notification server would and keeps the summaries.
class TFakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  QStringList Summaries;
  QStringList Applications;

 public slots:
  uint Notify(const QString& AppName, uint /*ReplacesId*/, const QString& /*AppIcon*/, const QString& Summary,
              const QString& /*Body*/, const QStringList& /*Actions*/, const QVariantMap& /*Hints*/,
              int /*Timeout*/) {
    Applications << AppName;
    Summaries << Summary;
    return static_cast<uint>(Summaries.size());
  }
};

// A session bus of the test's own with the fake service on it; the program's notices go there.
class NoticesTest : public RetrievalTest {
 protected:
  NoticesTest() {
    Daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    EXPECT_TRUE(Daemon.waitForReadyRead(10000)) << "dbus-daemon did not start";
    const QString address = QString::fromLatin1(Daemon.readLine()).trimmed();
    QDBusConnection service = QDBusConnection::connectToBus(address, "pagemole-test-service");
    EXPECT_TRUE(service.registerService("org.freedesktop.Notifications"));
    EXPECT_TRUE(
        service.registerObject("/org/freedesktop/Notifications", &Service, QDBusConnection::ExportAllSlots));
    UseNotificationBus(QDBusConnection::connectToBus(address, "pagemole-test-program"));
    Settings.MaxRetrievalLevel = 1;  // pages end in outline order
  }
  ~NoticesTest() override {
    UseNotificationBus(QDBusConnection(QString()));
    QDBusConnection::disconnectFromBus("pagemole-test-program");
    QDBusConnection::disconnectFromBus("pagemole-test-service");
    Daemon.kill();
    Daemon.waitForFinished();
  }
  // Gives a notice sent meanwhile the time to arrive.
  void Deliver() {
    WaitFor([] { return false; }, 200);
  }
  void EndChanged(TmyOutlineItem* Item) {
    Item->Changed = true;
    Item->BytesRead = 1;
    Owner.Status.RetrievalEnded(Item);
  }

  QProcess Daemon;
  TFakeNotifications Service;
};

TEST(RetrievalNoticeTexts, NameTheFirstPagesAndCountTheRest) {
  EXPECT_EQ(ChangeNoticeText({"A"}), "1 page changed: A");
  EXPECT_EQ(ChangeNoticeText({"A", "B", "C"}), "3 pages changed: A, B, C");
  EXPECT_EQ(ChangeNoticeText({"A", "B", "C", "D", "E", "F", "G"}),
            "7 pages changed: A, B, C, D, E and 2 more");
  EXPECT_EQ(RetrieveAllSummary(219, 4, 12), "Retrieved 219: 4 changed, 12 failed");
}

TEST_F(NoticesTest, AStormOfChangesMakesOneNoticeOnceItHasBeenQuiet) {
  TmyOutlineItem* a = AddItem("http://127.0.0.1:1/a");
  TmyOutlineItem* b = AddItem("http://127.0.0.1:1/b");
  TmyOutlineItem* c = AddItem("http://127.0.0.1:1/c");
  a->Title = "A";
  b->Title = "B";
  c->Title = "C";
  for (TmyOutlineItem* item : {a, b, c}) {
    EndChanged(item);
    Home.Clock().AdvanceSeconds(0.5);
    Owner.Retrieval.HandleIdle();
  }
  Deliver();
  EXPECT_TRUE(Service.Summaries.isEmpty()) << "sent before the changes were quiet";
  Home.Clock().AdvanceSeconds(2);
  Owner.Retrieval.HandleIdle();
  Owner.Retrieval.HandleIdle();
  ASSERT_TRUE(WaitFor([&] { return !Service.Summaries.isEmpty(); }));
  Deliver();
  EXPECT_EQ(Service.Summaries.join('|').toStdString(), "3 pages changed: A, B, C");
  EXPECT_EQ(Service.Applications.join('|').toStdString(), "Pagemole");

  // A failed or stopped retrieval is no change, and with the setting off nothing is sent.
  b->SetOutcome(TRetrievalOutcome::Stopped);
  EndChanged(b);
  Settings.OnChange = false;
  EndChanged(c);
  Home.Clock().AdvanceSeconds(3);
  Owner.Retrieval.HandleIdle();
  Settings.OnChange = true;
  Home.Clock().AdvanceSeconds(3);
  Owner.Retrieval.HandleIdle();
  Deliver();
  EXPECT_EQ(Service.Summaries.size(), 1) << Service.Summaries.join('\n').toStdString();
}

TEST_F(NoticesTest, RetrieveAllCountsInTheCaptionSumsUpAndNotifiesOnce) {
  TScriptedServer server(TServerScript::Answer, HttpResponse("<p>same</p>"));
  TmyOutlineItem* seen = AddItem(server.Url("/seen"));
  Retrieve(seen);
  // A page retrieved on its own is a batch of one once it has been quiet.
  Home.Clock().AdvanceSeconds(3);
  Owner.Retrieval.HandleIdle();
  ASSERT_TRUE(WaitFor([&] { return !Service.Summaries.isEmpty(); }));
  EXPECT_EQ(Service.Summaries.join('|').toStdString(), "1 page changed: Untitled");
  Service.Summaries.clear();
  TmyOutlineItem* fresh = AddItem(server.Url("/fresh"));
  fresh->Title = "Fresh";
  AddItem("http://127.0.0.1:1/refused");
  AddItem("http://");  // no host: refused before it starts
  AddFolder();
  AddItem(QString());  // nothing to retrieve
  TmyOutlineItem* other = AddItem(server.Url("/other"));
  other->Title = "Other";
  // Its last real answer was a change; the bot check now is no news, and a failure.
  TScriptedServer wall(TServerScript::Answer, "HTTP/1.1 429 Too Many\r\ncf-mitigated: challenge\r\n\r\n");
  TmyOutlineItem* walled = AddItem(wall.Url("/shop"));
  walled->Title = "Shop";
  walled->Changed = true;

  Owner.Retrieval.RetrieveAll();
  EXPECT_TRUE(Owner.CaptionShown().endsWith("(0 of 6)")) << Owner.CaptionShown().toStdString();
  ASSERT_TRUE(WaitFor([&] { return !Owner.Retrieval.Notices.RunActive(); }));
  EXPECT_EQ(Owner.Status.Caption(), " Retrieved 6: 2 changed, 3 failed");
  EXPECT_EQ(Owner.CaptionShown(), Owner.Status.Caption());
  EXPECT_TRUE(
      Owner.Captions.contains(" Could not make a connection.    http://127.0.0.1:1/refused   (3 of 6)"))
      << Owner.Captions.join('\n').toStdString();
  EXPECT_TRUE(Owner.Captions.contains(" Error - Missing or incorrect host in path.   (4 of 6)"))
      << Owner.Captions.join('\n').toStdString();
  // The end of the run is the end of its batch: no waiting for quiet.
  ASSERT_TRUE(WaitFor([&] { return !Service.Summaries.isEmpty(); }));
  Deliver();
  EXPECT_EQ(Service.Summaries.join('|').toStdString(), "2 pages changed: Fresh, Other");

  // Stop all ends a run without a summary; its own caption stays.
  Owner.Retrieval.RetrieveAll();
  Owner.Retrieval.StopAll();
  EXPECT_FALSE(Owner.Retrieval.Notices.RunActive());
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(Owner.Status.Caption(), "Stopped all retrieving. Automatic Retrieval turned off.");
}

}  // namespace

#include "retrievalnotices_test.moc"
