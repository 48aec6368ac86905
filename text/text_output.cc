/*
 * Passes pending text to the console; one failed flush sets lost_ for good.
 */
#include "text/text_output.h"

namespace zentrel {

void TextOutput::Flush() {
  if (pending_.empty()) return;
  console_.PrintText(pending_);
  pending_.clear();
  if (!console_.FlushOutput()) lost_ = true;
}

}  // namespace zentrel
