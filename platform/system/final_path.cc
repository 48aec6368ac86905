/*
 * Strips the parent and one separator from the child, then compares what is left with the name
 * unit by unit.
 */
#include "platform/system/final_path.h"

namespace zentrel {

bool IsFinalPathOfEntry(std::u16string_view parent, std::u16string_view child, std::u16string_view name,
                        CaseFold fold) {
  if (parent.empty() || name.empty() || !child.starts_with(parent)) return false;
  child.remove_prefix(parent.size());
  // With parent C:\d, child C:\dx stops here: x is no separator.
  if (parent.back() != u'\\') {
    if (child.empty() || child.front() != u'\\') return false;
    child.remove_prefix(1);
  }
  // Keeps the loop's index within both strings.
  if (child.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (child[i] == name[i]) continue;
    if (!fold || fold(child[i]) != fold(name[i])) return false;
  }
  return true;
}

}  // namespace zentrel
