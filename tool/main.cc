#include "platform/process.h"
#include "tool/extraction.h"

#ifdef _WIN32
int wmain(int count, wchar_t** arguments) {
  return zentrel::RunExtraction(zentrel::CollectArguments(count, arguments));
}
#else
int main(int count, char** arguments) { return zentrel::RunExtraction(zentrel::CollectArguments(count, arguments)); }
#endif
