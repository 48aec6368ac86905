// The library's version and the words for its statuses.
#include "index/format.h"
#include "zentrel/version.h"
#include "zentrel/zentrel.h"

// The interface's numbers are the project's: a release that changes one changes the other.
static_assert(ZENTREL_FORMAT_VERSION_CURRENT == zentrel::IndexVersionCurrent);
// zentrel_get_header reports this number for an index that was loaded with a short header.
static_assert(ZENTREL_FORMAT_VERSION_SHORT_HEADER == zentrel::IndexVersionShort);
// zentrel_get_header hands the stored flags on as they are, so a caller's test against the
// interface's flag needs the same bit here.
static_assert(ZENTREL_FLAG_SAVE_IN_PROGRESS == zentrel::FlagSaveInProgress);

extern "C" {

// The number is fixed when the library is built, so a program can compare it with the macro in the
// header it was itself compiled against.
unsigned zentrel_version_number(void) { return ZENTREL_VERSION_NUMBER; }

const char* zentrel_version_string(void) { return ZENTREL_VERSION; }

int zentrel_reads_format_version(std::uint32_t version) { return zentrel::IsKnownVersion(version) ? 1 : 0; }

// The texts are literals: a caller does not free them, and they outlast every handle. Any int may
// be passed, as the default answers for numbers outside the list.
const char* zentrel_status_text(int status) {
  switch (status) {
    case ZENTREL_OK:
      return "success";
    case ZENTREL_UNKNOWN_VERSION:
      return "not a zentrel index of a version this library reads: its header alone can be had";
    case ZENTREL_INVALID_ARGUMENT:
      return "an argument is not valid";
    case ZENTREL_NO_MEMORY:
      return "the system could not give the memory needed";
    case ZENTREL_CANNOT_OPEN:
      return "the file cannot be opened";
    case ZENTREL_READ_FAILED:
      return "a read failed";
    case ZENTREL_FILE_TOO_SHORT:
      return "the file ends before the index or the data asked for does";
    // One status serves for a row or finding number past the end, a data range past the entry, and
    // rows asked of a header alone.
    case ZENTREL_NO_SUCH_ROW:
      return "no such row, or a range beyond the entry's length";
    case ZENTREL_NOT_LOADED:
      return "the handle holds no index: its open failed";
    case ZENTREL_SAVE_REFUSED:
      return "a save of the index would be refused, writing nothing";
    case ZENTREL_OUTPUT_REFUSED:
      return "the output may not be written over";
    case ZENTREL_SAVE_FAILED:
      return "the output could not be written; what stood there before stays";
    default:
      return "unknown status";
  }
}

}  // extern "C"
