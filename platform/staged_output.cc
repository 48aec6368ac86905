#include "platform/staged_output.h"

namespace zentrel {

StagedWrite WriteStaged(StagedOutput& output, const std::function<bool(File&)>& write) {
  File* file = output.Start();
  if (file == nullptr) return StagedWrite::NotStarted;
  for (;;) {
    if (!write(*file)) {
      output.Abandon();
      return StagedWrite::WriteFailed;
    }
    switch (output.Place()) {
      case PlaceOutcome::Placed:
        return StagedWrite::Written;
      case PlaceOutcome::Changed:
        return StagedWrite::Changed;
      case PlaceOutcome::Failed:
        return StagedWrite::PlaceFailed;
      case PlaceOutcome::Refused:
        if (output.inPlace()) return StagedWrite::PlaceFailed;
        break;
    }
    // Only a temporary file is ever refused its place; written in place, the next round ends.
    file = output.StartInPlace();
    if (file == nullptr) return StagedWrite::PlaceFailed;
  }
}

}  // namespace zentrel
