#pragma once
// What the browser-link tests share: a recording program that stands in for a browser, a port where
// nothing listens, and a look at a DevTools endpoint's tab list.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "testsupport.h"

// Writes an executable script at Path that records its arguments, one a line, in Path + ".args".
void WriteRecordingBrowser(const QString& Path);
// The arguments a recording browser was started with; waits until it has written them.
QStringList RecordedArguments(const QString& Path);
// The body of an HTTP GET on 127.0.0.1; empty when nothing answered.
QByteArray LocalGet(quint16 Port, const QByteArray& Path);
