// The retrieval of a page built by scripts: rendered in a tab of the one browser, on a slot of the
// scheduler's pool without its socket. Its copy, or its failure, ends the retrieval through
// SockDisconnect as a response read from a socket does, so storing, the comparison and the views treat
// it as any other.
#include "app/messages.h"
#include "app/settings.h"
#include "browser/renderer.h"
#include "cache/cacheindex.h"
#include "model/itemowner.h"
#include "retrieval/responsedecode.h"
#include "retrieval/retrieve.h"
#include "retrieval/schedulr.h"

namespace {

TCompareRules RulesOf(const TmyOutlineItem* Item) {
  return Cache && Item->CacheID != 0 ? Cache->Rules.Get(Item->CacheID) : TCompareRules();
}

TRetrievalOutcome OutcomeOf(TRenderOutcome Outcome) {
  switch (Outcome) {
    case TRenderOutcome::Rendered:
      return TRetrievalOutcome::NoFailure;
    case TRenderOutcome::NoBrowser:
      return TRetrievalOutcome::NoBrowser;
    case TRenderOutcome::BrowserStopped:
      return TRetrievalOutcome::BrowserStopped;
    case TRenderOutcome::NavigationFailed:
      return TRetrievalOutcome::NavigationFailed;
    case TRenderOutcome::ScriptsBusy:
      return TRetrievalOutcome::ScriptsBusy;
    case TRenderOutcome::TooLarge:
      break;
  }
  return TRetrievalOutcome::NoMemory;
}

}  // namespace

bool RendersWithBrowser(const TmyOutlineItem* Item) {
  const qint32 own = RulesOf(Item).Render;
  return own == AsGlobalSetting ? Settings.RenderPages == 1 : own == 1;
}

void TRetrieval::RetrieveRendered(bool ByUser) {
  TmyScheduler* scheduler = Item->Scheduler();
  TRenderer& renderer = scheduler->Renderer();
  if (!renderer.HasRoom()) {
    // Started past the queue (retrieve until changed) while every tab is taken: it waits at the front.
    scheduler->AddToQueue(Item);
    scheduler->MoveToFront(Item);
    return;
  }
  Guarded("Error inside item retrieval routine.", [&] {
    SetOut(ByUser);
    AskedConditionally = false;
    if (RefusedTarget(!Target.Host.isEmpty())) return;
    Guarded("ERROR trying to grab a socket for " + Item->Path,
            [&] { RenderSlot = scheduler->GrabSlot(Item); });
    if (RenderSlot < 0) return;
    Item->BytesRead = 0;
    ReadBuffer = QByteArray();
    MarkRetrieving();
    ShowRetrievalStatus("Rendering " + Target.Text() + "...", Item);
    RenderNumber = renderer.Render({Target.Text(), RulesOf(Item).WaitFor},
                                   [this](const TRenderResult& Result) { Rendered(Result); });
  });
}

void TRetrieval::Rendered(const TRenderResult& Result) {
  RenderNumber = 0;
  if (!Item->Retrieving) return;
  Item->SetOutcome(OutcomeOf(Result.Outcome));
  switch (Result.Outcome) {
    case TRenderOutcome::Rendered:
      ReadBuffer = Result.Response;
      ReadBufferSize = static_cast<qint32>(ReadBuffer.size());
      Item->BytesRead = ReadBufferSize;
      ShowRetrievalStatus(
          "Rendered " + Target.Text() + " in " + QString::number(Result.Seconds, 'f', 2) + " s.", Item);
      break;
    case TRenderOutcome::TooLarge:
      Item->ResultReason = PageTooLargeReason(LargestResponse());
      break;
    case TRenderOutcome::ScriptsBusy:
      Item->ResultReason = QString::number(Result.WaitSeconds);
      break;
    default:
      Item->ResultReason = Result.Reason;
  }
  SockDisconnect();
}

void TRetrieval::EndRendering() {
  TmyScheduler* scheduler = Item->Scheduler();
  // Stopped before its end: the tab is closed at once, and its page is never stored.
  if (RenderNumber != 0 && scheduler) scheduler->Renderer().Stop(RenderNumber);
  RenderNumber = 0;
  if (RenderSlot >= 0 && scheduler) scheduler->ReturnSlot(RenderSlot);
  RenderSlot = -1;
}
