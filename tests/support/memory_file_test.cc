// The in-memory file's whole-sector check, which every store test relies on to catch a request the store
// must never make.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/faulty_file.h"

namespace zentrel {
namespace {

using testing::Fault;
using testing::FaultyFile;

std::vector<std::string>& Breaches() {
  static std::vector<std::string> breaches;
  return breaches;
}

// Collects breaches in place of failing the test, for as long as it lives.
class CollectedBreaches {
 public:
  CollectedBreaches() : earlier_(testing::SectorRuleBreached()) {
    Breaches().clear();
    testing::SectorRuleBreached() = [](const std::string& breach) { Breaches().push_back(breach); };
  }
  ~CollectedBreaches() { testing::SectorRuleBreached() = earlier_; }

 private:
  testing::SectorRuleHandler earlier_;
};

struct Request {
  enum { Read, Write, Seek } kind;
  std::uint32_t count;  // or the offset of a seek
};

TEST(MemoryFile, ReportsEveryRequestOffTheWholeSectorRule) {
  struct Case {
    const char* what;
    std::vector<Request> requests;
    std::size_t cutCall;  // this call moves at most 300 bytes (none when past the requests)
    std::vector<std::size_t> breaching;
  };
  const std::vector<Case> cases = {
      {"whole sectors from the start", {{Request::Read, 1024}, {Request::Read, 512}}, 9, {}},
      {"a read of part of a sector", {{Request::Read, 132}}, 9, {0}},
      {"a write of part of a sector", {{Request::Write, 600}}, 9, {0}},
      {"a seek inside a sector", {{Request::Seek, 100}}, 9, {0}},
      {"a read continued after a short one",
       {{Request::Read, 1024}, {Request::Read, 512}, {Request::Read, 512}},
       0,
       {}},
      {"a read continued off the sectors", {{Request::Read, 1024}, {Request::Read, 700}}, 0, {1}},
      {"a seek realigns the reads",
       {{Request::Read, 1024}, {Request::Seek, 0}, {Request::Seek, 512}, {Request::Read, 512}},
       0,
       {}},
      {"a write continued with exactly the rest",
       {{Request::Write, 1024}, {Request::Write, 724}, {Request::Write, 512}},
       0,
       {}},
      {"a write continued with whole sectors", {{Request::Write, 1024}, {Request::Write, 512}}, 0, {1}},
      {"a write after a short read", {{Request::Read, 1024}, {Request::Write, 512}}, 0, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CollectedBreaches collected;
    FaultyFile file(std::vector<std::uint8_t>(4096));
    file.Schedule(c.cutCall, {Fault::MoveShort, 300});
    std::vector<std::uint8_t> memory(4096);
    std::vector<std::size_t> breaching;
    for (std::size_t i = 0; i < c.requests.size(); ++i) {
      const std::size_t before = Breaches().size();
      std::uint32_t moved = 0;
      switch (c.requests[i].kind) {
        case Request::Read:
          file.Read(memory.data(), c.requests[i].count, moved);
          break;
        case Request::Write:
          file.Write(memory.data(), c.requests[i].count, moved);
          break;
        case Request::Seek:
          file.Seek(c.requests[i].count);
          break;
      }
      if (Breaches().size() != before) breaching.push_back(i);
    }
    EXPECT_EQ(breaching, c.breaching);
  }
}

// A fault that moves nothing or fails is still a request the store made.
TEST(MemoryFile, FaultsDoNotHideABreach) {
  for (const Fault::Kind kind : {Fault::Fail, Fault::MoveNothing}) {
    CollectedBreaches collected;
    FaultyFile file;
    file.Schedule(0, {kind});
    std::uint8_t memory[100] = {};
    std::uint32_t moved = 0;
    file.Write(memory, 100, moved);
    EXPECT_EQ(Breaches().size(), 1u) << Fault{kind}.Describe();
  }
}

}  // namespace
}  // namespace zentrel
