#include "inspect/inspection.h"
#include "platform/process.h"

#ifdef _WIN32
int wmain(int count, wchar_t** arguments) {
  return zentrel::RunInspection(zentrel::CollectArguments(count, arguments));
}
#else
int main(int count, char** arguments) { return zentrel::RunInspection(zentrel::CollectArguments(count, arguments)); }
#endif
