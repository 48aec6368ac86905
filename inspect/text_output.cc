/*
 * Hands collected text to standard output and remembers a failed flush.
 */
#include "inspect/text_output.h"

#include "platform/console.h"

namespace zentrel {

void TextOutput::Flush() {
  if (pending_.empty()) return;
  PrintText(pending_);
  pending_.clear();
  if (!FlushOutput()) lost_ = true;
}

}  // namespace zentrel
