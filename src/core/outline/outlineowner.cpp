#include "outline/outlineowner.h"

#include <initializer_list>

#include "outline/outlineview.h"

TOutlineOwner::TOutlineOwner()
    : Document(Status), Retrieval(Document.Outline1, Status), Commands(Document, Status, Retrieval) {
  Status.AttachRetrieval(&Retrieval);
}

TOutlineOwner::~TOutlineOwner() {
  // The control may outlive the parts when both belong to one window.
  if (Commands.OutlineView) Commands.OutlineView->DetachOwner();
  Commands.OutlineView = nullptr;
  // Whoever holds the parts may be half gone by now, so the items' end is told to no one outside them.
  for (QObject* part : std::initializer_list<QObject*>{&Status, &Document, &Retrieval, &Commands})
    part->blockSignals(true);
  // Items that are still retrieving stop as they go and report to the status and the retrieval.
  Document.Outline1.Clear();
  Status.AttachRetrieval(nullptr);
}

QString TOutlineOwner::CaptionShown() const {
  const QString& caption = Status.Caption();
  if (!Retrieval.Notices.RunActive()) return caption;
  return caption + QStringLiteral("   (") + Retrieval.Notices.Progress() + QLatin1Char(')');
}
