#pragma once
// Pages built by scripts, rendered by one headless browser of the program's own: started at the first
// render, up to Render/Tabs renders at once in tabs of its own, stopped after Render/IdleSeconds without
// work and with the renderer. A browser that stops ends every render running in it; the next render
// starts a new one.
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "browser/renderresult.h"

class TBrowserPipe;
class TDevToolsSession;
class TRenderTab;

class TRenderer : public QObject {
  Q_OBJECT
 public:
  using TDone = std::function<void(const TRenderResult&)>;

  explicit TRenderer(QObject* Parent = nullptr);
  // Ends the renders without their Done and the browser with every process it started, and waits for it.
  ~TRenderer() override;

  // Starts a render and returns its number; 0, starting nothing, when every tab is taken. Done comes
  // once, from the event loop, never from within Render, and never for a render that was stopped.
  quint64 Render(const TRenderRequest& Request, TDone Done);
  bool HasRoom() const;
  // Ends the render without its Done and closes its tab at once.
  void Stop(quint64 Number);
  bool BrowserRunning() const;
  qint64 BrowserProcessId() const;

 signals:
  // A message came from the browser: the renders are alive, however slow.
  void Progress();

 private:
  struct TRunning {
    TRenderTab* Tab = nullptr;  // none when the render failed before it had one
    TDone Done;
  };
  bool StartBrowser(TRenderResult* Failure);
  void BrowserStopped(const QString& Reason);
  void BrowserEvent(const QString& Method, const QJsonObject& Params);
  void Deliver(quint64 Number, const TRenderResult& Result);
  void Release(TRenderTab* Tab);
  void CheckIdle();

  std::unique_ptr<TBrowserPipe> Pipe;
  std::unique_ptr<TDevToolsSession> Session;
  std::map<quint64, TRunning> Running;
  quint64 LastNumber = 0;
  QTimer IdleCheck;
  uint32_t LastWork = 0;  // the clock's tick count when the last render ended
};
