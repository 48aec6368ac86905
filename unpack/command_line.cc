#include "unpack/command_line.h"

#include "platform/console.h"
#include "platform/option_arguments.h"

namespace zentrel {

std::optional<UnpackRequest> ParseUnpackCommandLine(const std::vector<NativePath>& arguments, std::string& problem) {
  UnpackRequest request;
  bool optionsEnded = false;
  bool haveCache = false;
  bool listed = false, tested = false, overwrite = false, keep = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const NativePath& argument = arguments[i];
    if (optionsEnded || !LooksLikeOption(argument)) {
      if (haveCache) {
        request.patterns.push_back(argument);
      } else {
        request.cache = argument;
        haveCache = true;
      }
    } else if (ArgumentIs(argument, "--")) {
      optionsEnded = true;
    } else if (ArgumentIs(argument, "-l")) {
      listed = true;
    } else if (ArgumentIs(argument, "-t")) {
      tested = true;
    } else if (ArgumentIs(argument, "-o")) {
      overwrite = true;
    } else if (ArgumentIs(argument, "-n")) {
      keep = true;
    } else if (ArgumentIs(argument, "-d")) {
      if (i + 1 == arguments.size() || request.directory) {
        problem = request.directory ? "-d given twice" : "-d needs a folder";
        return std::nullopt;
      }
      request.directory = arguments[++i];
    } else if (ArgumentIs(argument, "--json")) {
      request.json = true;
    } else if (ArgumentIs(argument, "--help") || ArgumentIs(argument, "-h")) {
      request.help = true;
    } else if (ArgumentIs(argument, "--version")) {
      request.version = true;
    } else {
      problem = "unknown option " + PathText(argument);
      return std::nullopt;
    }
  }
  if (request.help || request.version) return request;
  if (listed && tested) {
    problem = "-l and -t exclude each other";
    return std::nullopt;
  }
  if (overwrite && keep) {
    problem = "-o and -n exclude each other";
    return std::nullopt;
  }
  if (!haveCache) {
    problem = "no cache file named";
    return std::nullopt;
  }
  request.mode = listed ? UnpackMode::List : tested ? UnpackMode::Test : UnpackMode::Extract;
  request.existing = overwrite ? ExistingFiles::Overwrite : keep ? ExistingFiles::Keep : ExistingFiles::Report;
  return request;
}

std::string_view UnpackUsageLine() {
  return "Usage: zentrel-unpack [-l | -t] [-d DIR] [-o | -n] [--json] CACHE [PATTERN...]\n";
}

std::string_view UnpackHelpText() {
  return "Usage: zentrel-unpack [-l | -t] [-d DIR] [-o | -n] [--json] CACHE [PATTERN...]\n"
         "Recovers the entries of a zentrel cache: each entry's data, written to a file of its own.\n"
         "The cache is only read.\n"
         "\n"
         "Without -l or -t, every entry (or those that a PATTERN selects) is written into DIR.\n"
         "  -l          list the entries (index, first block, length, name) and write nothing\n"
         "  -t          test that every entry's data lies inside the file and can be read; write nothing\n"
         "  -d DIR      extract into DIR (created when missing, in a folder that exists); by default a\n"
         "              folder in the current directory named after the cache without its extension\n"
         "              (NAME.unpacked for a cache without one); beside the cache when it was\n"
         "              dropped on the program\n"
         "  -o          overwrite files that exist (each one stays until its new data is whole)\n"
         "  -n          never overwrite: leave existing files alone without complaint\n"
         "              (without -o or -n an existing file is left alone and reported, status 1)\n"
         "  --json      print a manifest of every selected entry as JSON instead of the text report\n"
         "  --help      show this help and exit\n"
         "  --version   show the version and exit\n"
         "  --          every argument after it is the cache or a pattern\n"
         "\n"
         "PATTERN selects entries by name: * any characters (/ too), ? one character, [...] one of a set\n"
         "([!...] one outside it); #N selects entry N (counting from 0).\n"
         "\n"
         "Names come from the cache and are not trusted: each becomes a path inside DIR, with / and \\ as\n"
         "separators, roots, drives and .. dropped, characters that a name cannot hold replaced by _,\n"
         "device names such as CON or NUL prefixed with _, and \" (2)\" added where two entries would share\n"
         "a file. The report says which entries were written under another name. Links inside DIR are\n"
         "never followed.\n"
         "\n"
         "Exit status: 0 when everything selected was written, tested or listed; 1 when an entry was\n"
         "skipped or failed, a file was left alone, a pattern matched nothing, or the cache cannot be\n"
         "read; 2 for bad usage.\n";
}

NativePath DefaultDirectory(const NativePath& cache, const NativePath& base) {
  const NativePath name = cache.filename();
  if (name.empty() || !name.has_extension() || name.stem().empty()) {
    NativePath unpacked = name.empty() ? NativePath("cache") : name;
    unpacked += ".unpacked";
    return base / unpacked;
  }
  return base / name.stem();
}

}  // namespace zentrel
