#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>
#include <shellapi.h>

#include <cstdint>

#include "platform/system/default_program.h"

namespace zentrel {
namespace {

// ShellExecuteW's results of 32 and below, in words.
std::string ShellExecuteProblem(std::intptr_t result) {
  switch (result) {
    case 0:
    case SE_ERR_OOM:
      return "the system is out of memory";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "the file is not there";
    case SE_ERR_ACCESSDENIED:
      return "access is denied";
    case SE_ERR_NOASSOC:
    case SE_ERR_ASSOCINCOMPLETE:
      return "no program is set to open files of this kind";
    case SE_ERR_SHARE:
      return "the file is in use";
    default:
      return "the system could not start a program for it (code " + std::to_string(result) + ")";
  }
}

}  // namespace

bool OpenWithDefaultProgram(const NativePath& path, std::string& problem) {
  // Some shell extensions that open files use COM, which the calling thread must have started.
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const auto result =
      reinterpret_cast<std::intptr_t>(::ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (SUCCEEDED(com)) ::CoUninitialize();
  if (result > 32) return true;
  problem = ShellExecuteProblem(result);
  return false;
}

}  // namespace zentrel
