#pragma once
// The program's home in a temporary folder, with its cache index open, and the retrieval settings that
// make a retrieve all the same work as curl with ten transfers at a time to one server.
#include <QTemporaryDir>

void StartBenchHome(const QTemporaryDir& Home);
