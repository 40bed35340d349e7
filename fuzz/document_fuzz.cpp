// Feeds arbitrary bytes to the document reader, as a damaged or hostile .PMO file would.
#include <QTemporaryDir>
#include <cstdint>

#include "app/dialogs.h"
#include "app/settings.h"
#include "cache/cacheindex.h"
#include "documents/docfile.h"
#include "outline/outlineowner.h"

namespace {

// Boxes and notices answer at once and print nothing, so the fuzzer spends its time in the reader.
class TSilentDialogs : public TUserDialogs {
 public:
  void MessageBox(const QString&, const QString&) override {}
  void Information(const QString&) override {}
  TAnswer ConfirmYesNoCancel(const QString&) override { return TAnswer::Cancel; }
  TAnswer ConfirmOkCancel(const QString&, const QString&) override { return TAnswer::Cancel; }
  QString OpenFileName(const TFileDialogSpec&) override { return {}; }
  QString SaveFileName(const TFileDialogSpec&) override { return {}; }
  void ShowLatestChanges() override {}
  TCursorShape Cursor() const override { return TCursorShape::Default; }
  void SetCursor(TCursorShape) override {}
};

// A cache folder with its index, made once; the index is never written back.
void SetUpOnce() {
  static QTemporaryDir home;
  CacheDir = home.path();
  StampID = "ABCDEFGH";
  InstallDialogs(std::make_unique<TSilentDialogs>());
  EnsureCacheIndex();
  Cache = new TmyCache();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool ready = (SetUpOnce(), true);
  (void)ready;
  Cache->LastID = 1000000;
  TOutlineOwner owner;
  ReadDocumentFrom(owner, QByteArrayView(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size)));
  return 0;
}
