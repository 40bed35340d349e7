#pragma once
// The recovery file: an outline with unsaved changes when a signal ended the program, written to the
// data home (never over the document), and offered at the next start.
#include <QString>

class TOutlineDocument;

QString RecoveryFileName();
// Writes the document's outline; false (and a line on standard error, as nobody may be left to answer a box)
// when it could not be written.
bool WriteRecoveryFile(const TOutlineDocument& Document);

enum class TRecoveryChoice {
  None,      // there is no recovery file
  Open,      // the user wants the outline back
  Declined,  // the user does not; the file is gone
  Kept,      // nobody answered: the file stays for the next start
};
// Tells of a recovery file and asks whether to open it; in batch mode a line on standard error only.
TRecoveryChoice AskAboutRecovery();
// Reads the recovery file into the document as an untitled outline with unsaved changes, so Save asks for a
// name, and removes the file. False when it could not be read whole: what was read stays, and so does
// the file.
bool OpenRecoveryFile(TOutlineDocument& Document);
