/*
 * Writes the entries and then the extents of an index as one JSON object a line, built straight in
 * the output's own buffer. A file that could not be loaded becomes one object with its name and
 * the problem. Both row loops stop once the output is lost.
 */
#include "inspect/listing/listing.h"
#include "inspect/model/json_members.h"

namespace zentrel::inspect {
namespace {

class NdjsonListing : public Listing {
 public:
  void WriteStart(TextOutput&) override {}

  void WriteRows(TextOutput& out, std::string_view shownPath, const CacheIndex& index) override {
    const std::string file = Dump(Json(shownPath));  // the same for every row
    // Each row is put together in the collected output itself: a million rows are not copied again.
    for (std::size_t row = 0; row < index.entries.size() && !out.lost(); ++row) {
      std::string& line = out.collected();
      {
        // The inner block ends the object's life before the newline is added, so that anything its
        // destructor writes stays on the row's own line.
        RowObject object(line);
        object.Raw("file", file).Raw("kind", "\"entry\"");
        AddEntryMembers(object, index, row);
      }
      line += '\n';
      out.Collected();
    }
    for (std::size_t row = 0; row < index.extents.size() && !out.lost(); ++row) {
      std::string& line = out.collected();
      {
        RowObject object(line);
        object.Raw("file", file).Raw("kind", "\"extent\"");
        AddExtentMembers(object, index, row);
      }
      line += '\n';
      out.Collected();
    }
  }

  void WriteFailure(TextOutput& out, std::string_view shownPath, std::string_view problem) override {
    std::string line;
    RowObject(line).Text("file", std::string(shownPath)).Text("error", std::string(problem));
    out << line << '\n';
  }
};

}  // namespace

std::unique_ptr<Listing> MakeNdjsonListing() { return std::make_unique<NdjsonListing>(); }

}  // namespace zentrel::inspect
