#pragma once
// Which browser renders pages, and how it is started: headless, on a profile of its own, speaking the
// DevTools protocol over a pipe only.
#include <QString>
#include <QStringList>

// BrowserPath when it is a chromium-family browser, else chromium on PATH; "chromium" when there is
// none, which is then the name the user is told.
QString RenderBrowserProgram();
// "render-profile" beside the cache folder; made with MakePrivateFolder, since it holds the cookies and
// storage of every page rendered.
QString RenderProfileFolder();
// Headless for the renderer; a window of its own for the user to log in with, on the same profile.
enum class TRenderWindow { Headless, Visible };
// Address is the page it opens, after "--" so that it is never taken for an option.
QStringList RenderBrowserArguments(const QString& ProfileFolder,
                                   TRenderWindow Window = TRenderWindow::Headless,
                                   const QString& Address = QStringLiteral("about:blank"));
