#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/program_front.h"
#include "platform/native_path.h"

namespace zentrel::unpack {

inline constexpr std::string_view ProgramName = "zentrel-unpack";

// -p is Extract's entries written to standard output, one after another, in place of files.
enum class Mode { Extract, List, Test, ToStandardOutput };

// What happens to a file that already exists where an entry is to be written.
enum class ExistingFiles {
  Report,     // left alone and reported; the run ends with status 1
  Keep,       // -n: left alone without complaint
  Overwrite,  // -o: replaced by the entry
};

struct Request {
  Mode mode = Mode::Extract;
  ExistingFiles existing = ExistingFiles::Report;
  std::optional<NativePath> directory;  // -d DIR
  bool json = false;
  bool quiet = false;
  // --partial: an entry whose data the end of the file cuts short keeps the bytes before it.
  bool partial = false;  // -q: nothing on standard output or standard error but the errors and what was asked for
  NativePath cache;
  std::vector<NativePath> patterns;
  std::vector<NativePath> exclusions;  // -x PATTERN: entries not to take
};

// What a command line asks: an answer about the program (--help, --version), or a run.
using Command = std::variant<Question, Request>;

// Reads the arguments after argument 0 by the grammar every program shares (cli/option_table.h): short
// options grouped ("-lo"), a value attached ("-dDIR") or next ("-d DIR"), long forms ("--directory=DIR",
// "--directory DIR"), options anywhere, "--", and "/?" on Windows. The first other argument is the cache,
// the rest patterns. A value keeps the argument's units exactly, whatever they are. Nothing, with
// `problem` saying why, for an unknown option, an option without its value or with a value it does not
// take, options that exclude one another, or no cache.
std::optional<Command> ParseCommandLine(const std::vector<NativePath>& arguments, std::string& problem);

// What zentrel-unpack says of itself: its name, its usage line and its help.
const ProgramText& Program();

// The folder a cache is extracted into when -d does not say: in `base`, named after the cache without its
// extension ("sample.zcache" -> "sample"); a cache without an extension gets ".unpacked" added, so that
// the folder can never be the cache itself. From the second attempt on, for a drop, which takes a new
// folder each time, "sample (2)", "sample (3)" and so on, as a desktop names copies.
NativePath DefaultDirectory(const NativePath& cache, const NativePath& base, unsigned attempt = 1);

// The attempts at a new folder beside a dropped cache before the run gives up.
inline constexpr unsigned DroppedFolderAttempts = 1000;

}  // namespace zentrel::unpack
