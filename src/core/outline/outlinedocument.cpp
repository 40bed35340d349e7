/*
 * Keeps the unsaved-changes flag and signals every call, changed or not.
 */
#include "outline/outlinedocument.h"

void TOutlineDocument::SetModified(bool Flag) {
  FModified = Flag;
  emit ModifiedChanged(Flag);
}
