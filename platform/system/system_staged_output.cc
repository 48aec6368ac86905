#include "platform/system/system_staged_output.h"

namespace zentrel {

File* SystemStagedOutput::Start() {
  // A device or a pipe is never put in a file's place; the caller refuses it before it comes to this.
  if (HasFolder() && (!existing_ || existing_->IsRegular())) {
    bool refused = false;
    if (CreateTemporary(refused)) return temporary_.get();
    if (!refused) return nullptr;
  }
  if (!existing_) return nullptr;
  inPlace_ = true;
  return existing_.get();
}

PlaceOutcome SystemStagedOutput::PlaceInPlace() {
  const bool flushed = existing_->Flush();
  if (!flushed) error_ = existing_->LastError();
  const bool closed = existing_->Close();
  existing_.reset();
  return flushed && closed ? PlaceOutcome::Placed : Noted(PlaceOutcome::Failed);
}

}  // namespace zentrel
