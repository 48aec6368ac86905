#include "inspect/json_report.h"

#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "inspect/block_ranges.h"
#include "inspect/name_text.h"

namespace zentrel {
namespace {

using Json = nlohmann::ordered_json;

// Compact, and never throwing: text that is not UTF-8 (it cannot come from here) would become U+FFFD.
std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A missing figure keeps its key and gets null, so that a reader finds the same keys in every
// report.
template <typename Number>
Json NumberOrNull(const std::optional<Number>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// JSON numbers here are unsigned 64-bit at most; a larger figure is null.
Json WideOrNull(const std::optional<WideCount>& value) {
  if (!value || *value > std::numeric_limits<std::uint64_t>::max()) return nullptr;
  return static_cast<std::uint64_t>(*value);
}

// A short header is shown with IndexVersionShort in place of what header.version() gives, so
// version and shortHeader agree in the document.
Json HeaderObject(const IndexHeader& header, const IndexFigures& figures) {
  return {
      {"version", figures.shortHeader ? IndexVersionShort : header.version()},
      {"shortHeader", figures.shortHeader},
      {"knownVersion", figures.knownVersion},
      {"capacityBytes", header.capacityBytes()},
      {"indexAreaBytes", header.indexAreaBytes()},
      {"blockSize", header.blockSize()},
      {"entryCount", header.entryCount()},
      {"extentCount", header.extentCount()},
      {"flags", header.flags()},
      {"saveInProgress", (header.flags() & FlagSaveInProgress) != 0},
      {"saveCount", header.saveCount()},
      {"usagePercent", header.usagePercent()},
  };
}

// The two byte figures made by WideOrNull are null both when missing and when too large. A
// blockSize of 0 in the header object tells the first case from the second.
Json FiguresObject(const IndexFigures& figures) {
  return {
      {"indexAreaBlocks", NumberOrNull(figures.indexAreaBlocks)},
      {"capacityBlocks", NumberOrNull(figures.capacityBlocks)},
      {"entryDataBytes", figures.entryDataBytes},
      {"entryBlocks", NumberOrNull(figures.entryBlocks)},
      {"entryBlockBytes", WideOrNull(figures.entryBlockBytes)},
      {"extentBlocks", figures.extentBlocks},
      {"extentBytes", WideOrNull(figures.extentBytes)},
      {"entryPercent", NumberOrNull(figures.entryPercent)},
      {"indexBytes", figures.indexBytes},
      {"fileBytes", NumberOrNull(figures.fileBytes)},
  };
}

// One row of a table as a compact JSON object. Rows are written member by member rather than built as
// library objects first: a table has a row per entry, and a tree per row costs ten times the listing.
// Every string still goes through the library, so its escaping is the library's.
class RowObject {
 public:
  explicit RowObject(std::string& out) : out_(out) { out_ += '{'; }
  ~RowObject() { out_ += '}'; }

  RowObject& Number(std::string_view key, std::uint64_t value) {
    Key(key);
    char digits[24];
    out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    return *this;
  }
  RowObject& OptionalNumber(std::string_view key, const std::optional<std::uint64_t>& value) {
    if (value) return Number(key, *value);
    Key(key);
    out_ += "null";
    return *this;
  }
  RowObject& Bool(std::string_view key, bool value) {
    Key(key);
    out_ += value ? "true" : "false";
    return *this;
  }
  RowObject& Text(std::string_view key, std::string text) {
    Key(key);
    out_ += Dump(Json(std::move(text)));
    return *this;
  }
  RowObject& Value(std::string_view key, const Json& value) {
    Key(key);
    out_ += Dump(value);
    return *this;
  }

 private:
  // Keys are the fixed names of this file: plain ASCII that needs no escaping.
  void Key(std::string_view key) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += key;
    out_ += "\":";
  }

  std::string& out_;
  bool first_ = true;
};

void WriteEntry(std::string& out, const CacheIndex& index, std::size_t row) {
  const EntryRecord& entry = index.entries[row];
  const std::u16string_view stored = index.names[row];
  const std::u16string_view units = NameUnits(stored);
  Utf8Name name = NameAsUtf8(units);
  const std::uint32_t blockSize = index.header.blockSize();
  RowObject object(out);
  object.Number("index", row)
      .Text("name", std::move(name.text))
      .Bool("nameTerminated", IsTerminated(stored))
      .Number("firstBlock", entry.firstBlock)
      .Number("byteLength", entry.byteLength)
      .OptionalNumber(
          "blocks", blockSize == 0 ? std::nullopt : std::optional<std::uint64_t>(EntryBlocks(entry, blockSize).count));
  // The units themselves, when the string could not carry every one of them.
  if (!name.exact) object.Value("nameUnits", std::vector<std::uint16_t>(units.begin(), units.end()));
}

void WriteExtent(std::string& out, const CacheIndex& index, std::size_t row) {
  RowObject(out)
      .Number("index", row)
      .Number("firstBlock", index.extents[row].firstBlock)
      .Number("blockCount", index.extents[row].blockCount);
}

void WriteFinding(std::string& out, const Finding& finding) {
  RowObject object(out);
  object.Text("kind", finding.kind).Text("message", finding.message);
  if (finding.entry) object.Number("entry", *finding.entry);
  if (finding.extent) object.Number("extent", *finding.extent);
  if (finding.otherEntry) object.Number("otherEntry", *finding.otherEntry);
  if (finding.otherExtent) object.Number("otherExtent", *finding.otherExtent);
}

// The members of one object, one a line, and arrays of rows, one row a line.
class DocumentWriter {
 public:
  explicit DocumentWriter(TextOutput& out) : out_(out) { out_ << "{"; }
  ~DocumentWriter() { out_ << "\n}"; }

  void Member(std::string_view key, const Json& value) {
    StartMember(key);
    out_ << Dump(value);
  }

  // An array of `count` rows, each written by `writeRow(text, row)`.
  template <typename WriteRow>
  void Rows(std::string_view key, std::size_t count, WriteRow writeRow) {
    StartMember(key);
    if (count == 0) {
      out_ << "[]";
      return;
    }
    out_ << "[";
    std::string text;
    for (std::size_t row = 0; row < count; ++row) {
      text = row == 0 ? "\n    " : ",\n    ";
      writeRow(text, row);
      out_ << text;
    }
    out_ << "\n  ]";
  }

 private:
  void StartMember(std::string_view key) {
    out_ << (first_ ? "\n  " : ",\n  ") << Dump(Json(key)) << ": ";
    first_ = false;
  }

  TextOutput& out_;
  bool first_ = true;
};

}  // namespace

void WriteJsonReport(TextOutput& out, std::string_view shownPath, const CacheIndex& index, const IndexFigures& figures,
                     const JsonSections& sections) {
  DocumentWriter document(out);
  document.Member("file", shownPath);
  document.Member("header", HeaderObject(index.header, figures));
  document.Member("figures", FiguresObject(figures));
  if (sections.tables) {
    document.Rows("entries", index.entries.size(),
                  [&](std::string& text, std::size_t row) { WriteEntry(text, index, row); });
    document.Rows("extents", index.extents.size(),
                  [&](std::string& text, std::size_t row) { WriteExtent(text, index, row); });
  }
  if (sections.findings) {
    const std::vector<Finding>& findings = *sections.findings;
    document.Rows("findings", findings.size(),
                  [&](std::string& text, std::size_t row) { WriteFinding(text, findings[row]); });
  }
}

void WriteJsonFailure(TextOutput& out, std::string_view shownPath, std::string_view problem) {
  DocumentWriter document(out);
  document.Member("file", shownPath);
  document.Member("error", problem);
}

}  // namespace zentrel
