#include "inspect/tree/tree_run.h"

#include <array>
#include <new>
#include <string>

#include "cli/program_front.h"
#include "inspect/model/column_table.h"
#include "inspect/model/json_document.h"
#include "inspect/model/loaded_index.h"
#include "inspect/model/program_name.h"
#include "inspect/tree/folder_tree.h"
#include "platform/path_text.h"
#include "text/json_row.h"
#include "text/name_text.h"
#include "text/text_output.h"

namespace zentrel::inspect {
namespace {

constexpr int ExitShown = 0;
constexpr int ExitFailed = 1;

constexpr std::string_view NoMemory = "the folders of its names do not fit in memory";

std::array<std::string, 3> FolderCells(const FolderTree& tree, const Folder& folder) {
  return {std::to_string(folder.bytes), tree.blocksKnown ? std::to_string(folder.blocks) : std::string("-"),
          std::to_string(folder.entries)};
}

void WriteTreeText(TextOutput& out, std::string_view shownPath, const CacheIndex& index, const FolderTree& tree) {
  out << shownPath << '\n';
  ColumnTable<3> table({"bytes", "blocks", "entries"}, "folder");
  // The whole holds every entry, so each of its sums is the largest of its column and the widest.
  table.Widen(FolderCells(tree, tree.folders[0]));
  table.WriteHeadings(out);
  for (std::uint32_t folder : tree.shown) {
    if (out.lost()) return;
    // The whole has no path of its own; every folder's is in quotes, so the two cannot be taken for each
    // other. A path of thousands of characters is shortened as in a message: a name can hold folders
    // 30,000 deep, whose whole paths would make gigabytes of lines.
    const std::string path =
        folder == 0 ? std::string("(all entries)") : QuotedNameForMessage(FolderPath(tree, index, folder));
    table.WriteRow(out, FolderCells(tree, tree.folders[folder]), path);
  }
}

// A folder as a row of its document: its own part of the path and the row of the folder it lies in, so
// that a document grows with the names and not with their depth squared, as whole paths would.
void WriteFolder(std::string& text, const CacheIndex& index, const FolderTree& tree, std::uint32_t number,
                 const std::vector<std::uint32_t>& rowOf) {
  const Folder& folder = tree.folders[number];
  const std::u16string_view part = FolderPart(tree, index, number);
  RowObject object(text);
  bool exact = true;
  object.Name("name", part, exact);
  if (number == 0) {
    object.Raw("parent", "null");
  } else {
    object.Number("parent", rowOf[folder.parent]);
  }
  object.Number("depth", folder.depth)
      .Number("bytes", folder.bytes)
      .OptionalNumber("blocks", tree.blocksKnown ? std::optional<std::uint64_t>(folder.blocks) : std::nullopt)
      .Number("entries", folder.entries);
  // The units themselves, when the string could not carry every one of them.
  if (!exact) object.Value("nameUnits", std::vector<std::uint16_t>(part.begin(), part.end()));
}

void WriteTreeJson(TextOutput& out, std::string_view shownPath, const CacheIndex& index, const FolderTree& tree,
                   std::optional<std::size_t> maxDepth) {
  std::vector<std::uint32_t> rowOf(tree.folders.size());
  for (std::size_t row = 0; row < tree.shown.size(); ++row) rowOf[tree.shown[row]] = static_cast<std::uint32_t>(row);
  DocumentWriter document(out);
  document.Member("file", shownPath);
  document.Member("maxDepth", maxDepth ? Json(*maxDepth) : Json(nullptr));
  document.Rows("folders", tree.shown.size(),
                [&](std::string& text, std::size_t row) { WriteFolder(text, index, tree, tree.shown[row], rowOf); });
}

void WriteJsonFailure(TextOutput& out, std::string_view shownPath, std::string_view problem) {
  DocumentWriter document(out);
  document.Member("file", shownPath);
  document.Member("error", problem);
}

}  // namespace

int RunTree(const TreeRequest& request, Environment env) {
  TextOutput out(env.console);
  bool failed = false;
  if (request.json) out << "[\n";
  for (std::size_t i = 0; i < request.files.size() && !out.lost(); ++i) {
    if (i != 0) out << (request.json ? ",\n" : "\n");
    const std::string shownPath = PathText(request.files[i]);
    const LoadedIndex loaded = LoadIndex(env.files, env.pages, request.files[i]);
    std::string problem = loaded.problem;
    if (loaded.index) {
      try {
        const FolderTree tree = BuildFolderTree(*loaded.index, request.maxDepth);
        if (request.json) {
          WriteTreeJson(out, shownPath, *loaded.index, tree, request.maxDepth);
        } else {
          WriteTreeText(out, shownPath, *loaded.index, tree);
        }
        continue;
      } catch (const std::bad_alloc&) {
        problem = NoMemory;
      }
    }
    failed = true;
    PrintError(env.console, ProgramName, shownPath + ": " + problem);
    if (request.json) WriteJsonFailure(out, shownPath, problem);
  }
  if (request.json) out << "\n]\n";
  out.Flush();
  if (!FlushOutputOrSay(env.console, ProgramName)) return ExitFailed;
  return failed ? ExitFailed : ExitShown;
}

}  // namespace zentrel::inspect
