/*
 * Works out which bytes of a stored index belong to which header field or table. HeaderSpans walks
 * the named fields in offset order and has AddUnnamed fill each gap, so that the spans cover the
 * header without holes. TableSpans chains the parts from offset 0, each starting where the last
 * one ends. Both take the length of the header from the figures, since a short header ends before
 * the full 132 bytes.
 */
#include "inspect/model/header_layout.h"

#include <algorithm>

#include "index/coding.h"

namespace zentrel::inspect {
namespace {

struct NamedField {
  std::size_t offset;
  std::size_t width;
  std::string_view name;
};

// The fields the store interprets, by offset.
constexpr std::array<NamedField, 9> NamedFields = {{
    {header_offset::Version, 4, "version"},
    {header_offset::CapacityBytes, 8, "capacityBytes"},
    {header_offset::IndexAreaBytes, 4, "indexAreaBytes"},
    {header_offset::BlockSize, 4, "blockSize"},
    {header_offset::EntryCount, 4, "entryCount"},
    {header_offset::ExtentCount, 4, "extentCount"},
    {header_offset::Flags, 4, "flags"},
    {header_offset::SaveCount, 4, "saveCount"},
    {header_offset::UsagePercent, 4, "usagePercent"},
}};

constexpr std::size_t UnnamedSpanBytes = 16;

// Covers [from, to) and adds nothing when that is empty. With a short header that ends at 64, a
// gap from 56 to 80 gives 8 header bytes at 56, then 16 bytes at 64 marked as table bytes.
void AddUnnamed(std::vector<HeaderSpan>& spans, std::size_t from, std::size_t to, std::size_t headerEnd) {
  while (from < to) {
    // A span never crosses the end of a short header, so table bytes stay apart from header bytes.
    const std::size_t limit = from < headerEnd ? std::min(to, headerEnd) : to;
    const std::size_t width = std::min(UnnamedSpanBytes, limit - from);
    spans.push_back({.offset = from, .width = width, .tableBytes = from >= headerEnd});
    from += width;
  }
}

}  // namespace

std::array<std::uint8_t, HeaderBytes> StoredHeaderBytes(const CacheIndex& index, const IndexFigures& figures) {
  std::array<std::uint8_t, HeaderBytes> bytes = index.header.bytes;
  // `bytes` is a copy, so the index in memory keeps the version the loader gave it.
  if (figures.shortHeader) EncodeFixed32(bytes.data(), IndexVersionShort);
  return bytes;
}

std::vector<HeaderSpan> HeaderSpans(const CacheIndex& index, const IndexFigures& figures) {
  const std::array<std::uint8_t, HeaderBytes> stored = StoredHeaderBytes(index, figures);
  const std::uint8_t* const bytes = stored.data();
  const std::size_t headerEnd = figures.headerBytes;
  std::vector<HeaderSpan> spans;
  std::size_t at = 0;
  for (const NamedField& field : NamedFields) {
    AddUnnamed(spans, at, field.offset, headerEnd);
    // The width picks the decoder, so a named field has to be 4 or 8 bytes wide.
    std::uint64_t value = field.width == 8 ? DecodeFixed64(bytes + field.offset) : DecodeFixed32(bytes + field.offset);
    spans.push_back({.offset = field.offset, .width = field.width, .field = field.name, .value = value});
    at = field.offset + field.width;
  }
  AddUnnamed(spans, at, HeaderBytes, headerEnd);
  return spans;
}

std::vector<HeaderSpan> UnnamedSpans(std::size_t bytes) {
  std::vector<HeaderSpan> spans;
  const std::size_t end = std::min<std::size_t>(bytes, HeaderBytes);
  // With the end of the header put at `end`, no span is marked as table bytes: 40 bytes give spans
  // of 16, 16 and 8.
  AddUnnamed(spans, 0, end, end);
  return spans;
}

std::vector<TableSpan> TableSpans(const CacheIndex& index, const IndexFigures& figures) {
  std::vector<TableSpan> spans = {{.table = "header", .offset = 0, .length = figures.headerBytes, .rows = 1}};
  if (!figures.knownVersion) return spans;
  const auto add = [&spans](std::string_view table, std::uint64_t length, std::uint64_t rows) {
    const TableSpan& last = spans.back();
    // The sum is worked out before push_back can move the elements, after which `last` would no
    // longer be valid.
    spans.push_back({.table = table, .offset = last.offset + last.length, .length = length, .rows = rows});
  };
  add("leadWords", 4 * index.leadWords.size(), index.leadWords.size());
  add("entries", sizeof(EntryRecord) * index.entries.size(), index.entries.size());
  add("extents", sizeof(BlockExtent) * index.extents.size(), index.extents.size());
  add("names", index.names.StoredBytes(), index.names.size());
  add("trailWords", 4 * index.trailWords.size(), index.trailWords.size());
  return spans;
}

}  // namespace zentrel::inspect
