/*
 * Both operations act on an open handle and return false when the system refuses.
 */
#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/system/handle_moves.h"

namespace zentrel {

bool MoveByHandle(HANDLE handle, const NativeString& target, bool replace) {
  if (target.empty()) return false;
  // The structure already counts at least one unit of FileName, so adding the whole target leaves
  // room for a terminating null, which the vector's zero fill provides.
  std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  rename->ReplaceIfExists = replace ? TRUE : FALSE;
  rename->RootDirectory = nullptr;
  // Counted in bytes without the null: 10 units give 20.
  rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  target.copy(rename->FileName, target.size());
  return ::SetFileInformationByHandle(handle, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != 0;
}

bool SetRemovedOnClose(HANDLE handle, bool removed) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = removed ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace zentrel
