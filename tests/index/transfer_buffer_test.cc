/*
 * Checks the buffer that stands between callers asking for any number of bytes and a file read in
 * 512-byte sectors. Most tests drive the buffered or the sector-wise functions against an
 * in-memory file that logs its calls, then compare the bytes, the log and the buffer's fill. The
 * fill is what is still unread after a read and what still waits to go out after a write, so state
 * carries over from one call to the next. The page source is declared before the buffer because
 * the buffer gives its memory back to it.
 */
#include "index/transfer_buffer.h"

#include <gtest/gtest.h>

#include <numeric>

#include "tests/support/faulty_file.h"
#include "tests/support/memory_file.h"

namespace zentrel {
namespace {

using testing::CountingPages;
using testing::FileCall;
using testing::MemoryFile;

// Values wrap from 255 to 0, so the pattern repeats every 256 bytes and positions a multiple of
// 256 apart hold the same value.
std::vector<std::uint8_t> Counting(std::size_t size, std::uint8_t start = 1) {
  std::vector<std::uint8_t> bytes(size);
  std::iota(bytes.begin(), bytes.end(), start);
  return bytes;
}

std::vector<std::uint64_t> ReadSizes(const MemoryFile& file) {
  std::vector<std::uint64_t> sizes;
  for (const auto& call : file.calls) sizes.push_back(call.count);
  return sizes;
}

// The requests run in order on one buffer and one file, and `results` holds the expected answer to
// each, so the two lists must have the same length.
struct BufferedReadCase {
  const char* name;
  friend void PrintTo(const BufferedReadCase& c, std::ostream* os) { *os << c.name; }
  std::size_t fileSize;
  std::vector<std::int32_t> requests;
  std::vector<bool> results;
  std::vector<std::uint64_t> systemReads;  // byte counts asked of the system, in order
  std::int32_t fillAfter;
};

class BufferedReadTest : public ::testing::TestWithParam<BufferedReadCase> {};

TEST_P(BufferedReadTest, RefillsFollowTheCurrentRequest) {
  const auto& c = GetParam();
  CountingPages pages;
  TransferBuffer buffer(pages);
  MemoryFile file(Counting(c.fileSize));
  std::vector<std::uint8_t> destination(2'000'000);
  for (std::size_t i = 0; i < c.requests.size(); ++i) {
    EXPECT_EQ(ReadBuffered(file, destination.data(), c.requests[i], buffer), c.results[i]) << "request " << i;
  }
  EXPECT_EQ(ReadSizes(file), c.systemReads);
  EXPECT_EQ(buffer.fill(), c.fillAfter);
}

// A refill asks for what the request still lacks, rounded up to sectors and capped at the buffer:
// 1,000,000 bytes take 524,288 and then 475,712, rounded to 476,160, which leaves 448. A short
// transfer passes when less than a sector is missing, as with 200 bytes of 512. With 600 of 1,536
// there are 936 missing, so one more sector is asked for, and getting nothing fails the request.
INSTANTIATE_TEST_SUITE_P(
    TransferBuffer, BufferedReadTest,
    ::testing::Values(
        BufferedReadCase{"HeaderReadsOneSector", 4096, {132}, {true}, {512}, 380},
        BufferedReadCase{"TwoBytesReadOneSector", 4096, {2}, {true}, {512}, 510},
        BufferedReadCase{"LongRequestRefillsTheRemainder", 2'000'000, {1'000'000}, {true}, {524288, 476160}, 448},
        BufferedReadCase{"ZeroBytesTouchNothing", 4096, {0}, {true}, {}, 0},
        BufferedReadCase{"ShortFinalSectorThenEnd", 200, {132, 380, 1}, {true, true, false}, {512, 512}, 0},
        BufferedReadCase{"EndingASectorShortFails", 600, {1200}, {false}, {1536, 512}, 0},
        BufferedReadCase{"EmptyFileFailsAtOnce", 0, {132}, {false}, {512}, 0}),
    [](const auto& info) { return info.param.name; });

// The sector counts as filled although the file gave only 200 bytes of it: 68 real bytes follow
// the header, and the other 312 are the buffer's zeros. The 0xEE put in beforehand shows that
// those zeros were really copied.
TEST(TransferBuffer, ShortFileHandsOutItsBytesThenTheFreshBuffersZeros) {
  CountingPages pages;
  TransferBuffer buffer(pages);
  const auto content = Counting(200);
  MemoryFile file(content);
  std::vector<std::uint8_t> header(132), rest(380, 0xEE);
  ASSERT_TRUE(ReadBuffered(file, header.data(), 132, buffer));
  ASSERT_TRUE(ReadBuffered(file, rest.data(), 380, buffer));
  EXPECT_TRUE(std::equal(header.begin(), header.end(), content.begin()));
  EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + 68, content.begin() + 132));
  EXPECT_TRUE(std::all_of(rest.begin() + 68, rest.end(), [](std::uint8_t b) { return b == 0; }));
}

// A one-sector refill sits against the end of the buffer, which is where the offset
// TransferBufferBytes - 512 below comes from.
TEST(TransferBuffer, ShortRefillHandsOutStaleBytesOfTheEarlierFill) {
  CountingPages pages;
  TransferBuffer buffer(pages);
  const auto content = Counting(TransferBufferBytes + 100);
  MemoryFile file(content);
  std::vector<std::uint8_t> first(TransferBufferBytes), second(512);
  ASSERT_TRUE(ReadBuffered(file, first.data(), TransferBufferBytes, buffer));
  ASSERT_TRUE(ReadBuffered(file, second.data(), 512, buffer));  // one sector asked, 100 bytes delivered
  EXPECT_TRUE(std::equal(second.begin(), second.begin() + 100, content.begin() + TransferBufferBytes));
  // The rest is what the first fill left at the same buffer positions.
  EXPECT_TRUE(std::equal(second.begin() + 100, second.end(), first.begin() + (TransferBufferBytes - 512 + 100)));
}

// After 132 bytes, stepping back 68 puts the position at 64, inside the sector that is still
// buffered.
TEST(TransferBuffer, SteppingBackRereadsConsumedBytes) {
  CountingPages pages;
  TransferBuffer buffer(pages);
  const auto content = Counting(1000);
  MemoryFile file(content);
  std::vector<std::uint8_t> header(132), next(4);
  ASSERT_TRUE(ReadBuffered(file, header.data(), 132, buffer));
  buffer.StepBack(68);
  ASSERT_TRUE(ReadBuffered(file, next.data(), 4, buffer));
  EXPECT_TRUE(std::equal(next.begin(), next.end(), content.begin() + 64));
}

TEST(TransferBuffer, NullPointersFailEvenForNothing) {
  CountingPages pages;
  TransferBuffer buffer(pages);
  MemoryFile file(Counting(1000));
  EXPECT_FALSE(ReadBuffered(file, nullptr, 0, buffer));
  EXPECT_FALSE(WriteBuffered(file, nullptr, 0, buffer));
  EXPECT_FALSE(ReadSectors(file, nullptr, 512));
  EXPECT_FALSE(WriteSectors(file, nullptr, 512));
  EXPECT_TRUE(file.calls.empty());
}

TEST(TransferBuffer, ReadSectorsAcceptsAFinalPartialSector) {
  MemoryFile file(Counting(700));
  std::vector<std::uint8_t> destination(1024, 0xEE);
  ASSERT_TRUE(ReadSectors(file, destination.data(), 1024));
  EXPECT_EQ(file.calls, (std::vector<FileCall>{{FileCall::Read, 1024, 700}}));
  EXPECT_TRUE(std::all_of(destination.begin() + 700, destination.end(), [](std::uint8_t b) { return b == 0xEE; }));
}

// After 300 of 1,024 bytes, 724 are missing; rounded down to whole sectors that leaves 512 to ask
// for. With 600 delivered, the missing 424 are less than a sector, so the read is complete without
// having met the end.
TEST(TransferBuffer, ReadSectorsOwesWholeSectorsAfterAShortTransfer) {
  MemoryFile file(Counting(4096));
  file.transferLimit = 300;
  std::vector<std::uint8_t> destination(1024);
  const SectorsRead read = ReadSectorsTelling(file, destination.data(), 1024);
  ASSERT_TRUE(read.read);
  EXPECT_FALSE(read.endMet);
  EXPECT_EQ(read.delivered, 600u);
  EXPECT_EQ(file.calls, (std::vector<FileCall>{{FileCall::Read, 1024, 300}, {FileCall::Read, 512, 300}}));
}

TEST(TransferBuffer, ReadSectorsTellsTheEndFromAFailure) {
  MemoryFile file(Counting(512));
  std::vector<std::uint8_t> destination(1024);
  const SectorsRead read = ReadSectorsTelling(file, destination.data(), 1024);
  EXPECT_FALSE(read.read);
  EXPECT_TRUE(read.endMet);
  EXPECT_EQ(read.delivered, 512u);
  // A read that delivers nothing marks the end; a call that fails must not be taken for it.
  testing::FaultyFile failing(Counting(512));
  failing.Schedule(0, {testing::Fault::Fail});
  EXPECT_FALSE(ReadSectorsTelling(failing, destination.data(), 1024).endMet);
}

// Writes resume at the exact byte, not at a sector: 300, 300, 300 and 124 make the four calls.
TEST(TransferBuffer, WriteSectorsWritesEveryByteAcrossShortWrites) {
  MemoryFile file;
  file.transferLimit = 300;
  const auto source = Counting(1024);
  ASSERT_TRUE(WriteSectors(file, source.data(), 1024));
  EXPECT_EQ(file.bytes, source);
  EXPECT_EQ(file.CountCalls(FileCall::Write), 4u);
}

// Repeating a write that makes no progress would never finish, so one call has to be enough.
TEST(TransferBuffer, WriteSectorsFailsOnAWriteThatTakesNothing) {
  MemoryFile file;
  file.transferLimit = 0;
  const auto source = Counting(512);
  EXPECT_FALSE(WriteSectors(file, source.data(), 512));
  EXPECT_EQ(file.CountCalls(FileCall::Write), 1u);
}

TEST(TransferBuffer, AFullBufferIsWrittenOnlyWhenMoreBytesArrive) {
  CountingPages pages;
  TransferBuffer buffer(pages);
  MemoryFile file;
  const auto source = Counting(TransferBufferBytes + 1);
  ASSERT_TRUE(WriteBuffered(file, source.data(), TransferBufferBytes, buffer));
  EXPECT_TRUE(file.calls.empty());
  EXPECT_EQ(buffer.fill(), TransferBufferBytes);
  ASSERT_TRUE(WriteBuffered(file, source.data() + TransferBufferBytes, 1, buffer));
  EXPECT_EQ(file.calls, (std::vector<FileCall>{{FileCall::Write, 524288, 524288}}));
  EXPECT_EQ(buffer.fill(), 1);
}

TEST(TransferBuffer, LongReadsInPiecesMakeTheSameSystemCallsAsOneRequest) {
  // The header costs one 512-byte read and leaves 380 bytes buffered. The other 2,622,085 bytes
  // then need 2,621,705 from the file: five full buffers and a last sector that delivers 265.
  const auto content = Counting(5 * TransferBufferBytes + 777);
  const std::uint64_t wanted = content.size() - 132;
  auto readAll = [&](bool inPieces) {
    CountingPages pages;
    TransferBuffer buffer(pages);
    MemoryFile file(content);
    std::vector<std::uint8_t> header(132), rest(wanted);
    EXPECT_TRUE(ReadBuffered(file, header.data(), 132, buffer));
    std::uint64_t done = 0;
    // The loop relies on NextReadPiece giving at least one byte and no more than is left;
    // otherwise it would not end, or would overrun `rest`.
    while (done < wanted) {
      const std::uint64_t piece =
          inPieces ? NextReadPiece(wanted - done, buffer, 2 * TransferBufferBytes) : wanted - done;
      EXPECT_TRUE(ReadBuffered(file, rest.data() + done, piece, buffer));
      done += piece;
    }
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), content.begin() + 132));
    return file.calls;
  };
  EXPECT_EQ(readAll(true), readAll(false));
}

TEST(TransferBuffer, MemoryIsObtainedOnceAndGivenBack) {
  CountingPages pages;
  {
    TransferBuffer buffer(pages);
    EXPECT_TRUE(buffer.obtained());
    EXPECT_EQ(buffer.fill(), 0);
  }
  EXPECT_EQ(pages.obtained, 1);
  EXPECT_EQ(pages.givenBack, 1);
  pages.refuse = true;
  TransferBuffer refused(pages);
  EXPECT_FALSE(refused.obtained());
}

TEST(TransferBuffer, SystemPagesArriveZeroFilledAndPageAligned) {
  TransferBuffer buffer(SystemPageMemory());
  ASSERT_TRUE(buffer.obtained());
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.memory()) % 4096, 0u);
  EXPECT_TRUE(
      std::all_of(buffer.memory(), buffer.memory() + TransferBufferBytes, [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace zentrel
