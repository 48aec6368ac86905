#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/name_case.h"
#include "platform/system/native_handle.h"

namespace zentrel {

// Whether `child`, the final path that the system reports for a handle opened as `name` inside the folder
// whose final path is `parent`, is that folder's entry of that name: the parent's path, one separator (none
// after a volume's root, whose path ends in one) and the name as the file system spells it, which may differ
// from `name` in case as `fold` folds it (null: not at all). A handle that the system reached through a link
// it does not report as one, or through another name of the file (a short 8.3 name), has some other path.
bool IsFinalPathOfEntry(std::u16string_view parent, std::u16string_view child, std::u16string_view name, CaseFold fold);

#ifdef _WIN32
// The path the system reports for an open handle (GetFinalPathNameByHandleW with `flags`): where the
// links on the way to it lead. Nothing when the system cannot tell.
std::optional<std::wstring> FinalPathOfHandle(NativeHandle handle, unsigned long flags);
#endif

}  // namespace zentrel
