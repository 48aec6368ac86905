// The rules by which the output folder of zentrel-unpack tells what a handle really is, and compares names
// as the system does.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/name_case.h"
#include "platform/system/entry_evidence.h"
#include "platform/system/final_path.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zentrel {
namespace {

char16_t AsciiUpper(char16_t unit) { return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit; }

// A folder opened as NAME inside PARENT is that folder's entry only when the system reports its path as the
// parent's and that name (in the file system's spelling of the case); anything else means the open went
// elsewhere: a link the file system did not report as one, another name of another file.
TEST(FinalPath, HandleIsTheEntryOfItsFolderOnlyByItsPath) {
  struct Case {
    std::u16string_view parent, child, name;
    bool entry;
  };
  for (const Case& c : {
           Case{u"\\Device\\HarddiskVolume2\\out", u"\\Device\\HarddiskVolume2\\out\\photos", u"photos", true},
           Case{u"\\Device\\HarddiskVolume2\\out", u"\\Device\\HarddiskVolume2\\out\\Photos", u"photos", true},
           Case{u"\\Device\\HarddiskVolume2\\", u"\\Device\\HarddiskVolume2\\photos", u"photos", true},
           Case{u"\\Device\\Mup\\server\\share", u"\\Device\\Mup\\server\\share\\x", u"x", true},
           // What Wine reports for a host link inside the folder: the path of what it points to.
           Case{u"\\Device\\HarddiskVolume2\\out", u"\\Device\\HarddiskVolume2\\elsewhere", u"photos", false},
           Case{u"\\Device\\HarddiskVolume2\\out", u"\\Device\\HarddiskVolume2\\out\\other\\photos", u"photos", false},
           Case{u"\\Device\\HarddiskVolume2\\out", u"\\Device\\HarddiskVolume2\\outphotos", u"photos", false},
           Case{u"\\Device\\HarddiskVolume2\\out", u"\\Device\\HarddiskVolume3\\out\\photos", u"photos", false},
           Case{u"\\Device\\HarddiskVolume2\\out", u"\\Device\\HarddiskVolume2\\out\\photos2", u"photos", false},
           // A short name leads to the long-named folder: not the folder of that name.
           Case{u"\\Device\\HarddiskVolume2\\out", u"\\Device\\HarddiskVolume2\\out\\Program Files", u"PROGRA~1",
                false},
           Case{u"\\Device\\HarddiskVolume2\\out", u"\\Device\\HarddiskVolume2\\out", u"photos", false},
           Case{u"", u"\\photos", u"photos", false},
       }) {
    EXPECT_EQ(IsFinalPathOfEntry(c.parent, c.child, c.name, &AsciiUpper), c.entry)
        << std::string(c.child.begin(), c.child.end());
  }
  // Without folding, a spelling of another case is another name.
  EXPECT_FALSE(IsFinalPathOfEntry(u"\\v\\out", u"\\v\\out\\Photos", u"photos", nullptr));
}

// An entry that stood in a folder before is used only when everything the system says of its handle agrees
// with what the folder's listing says of the name; whatever the system cannot tell refuses it as a link.
TEST(OutputFolderEntry, UsedOnlyWhenTheSystemVouchesForEveryCheck) {
  constexpr std::uint32_t Folder = file_attribute::Directory;
  constexpr std::uint32_t File = 0x20;  // FILE_ATTRIBUTE_ARCHIVE, as a file usually has
  constexpr std::uint32_t Link = file_attribute::ReparsePoint;
  const FileIdentity id = WindowsFileIdentity(0, 0x1234, 0);
  const FileIdentity wideId = WindowsFileIdentity(0, 0x1234, 0x99);
  const auto evidence = [&](std::uint32_t attributes, std::uint32_t listed) {
    return EntryEvidence{attributes, id, listed, id, true};
  };
  struct Case {
    const char* what;
    EntryEvidence evidence;
    EntryKind wanted;
    PlaceProblem problem;
  };
  const auto unknownId = [&] {
    EntryEvidence e = evidence(File, File);
    e.id.reset();
    return e;
  };
  const auto with = [&](EntryEvidence e, auto change) {
    change(e);
    return e;
  };
  for (const Case& c : {
           Case{"a folder", evidence(Folder, Folder), EntryKind::Folder, PlaceProblem::None},
           Case{"a file", evidence(File, File), EntryKind::File, PlaceProblem::None},
           Case{"a file that is a link, opened as the link itself", evidence(File | Link, File | Link), EntryKind::File,
                PlaceProblem::None},
           Case{"128-bit ids that agree", EntryEvidence{File, wideId, File, wideId, true}, EntryKind::File,
                PlaceProblem::None},
           // What the system could not tell.
           Case{"attributes unknown", with(evidence(Folder, Folder), [](EntryEvidence& e) { e.attributes.reset(); }),
                EntryKind::Folder, PlaceProblem::Link},
           Case{"the file's own id unknown", unknownId(), EntryKind::File, PlaceProblem::Link},
           Case{"no entry of that name in the listing, or no listing",
                with(evidence(Folder, Folder),
                     [](EntryEvidence& e) {
                       e.listedAttributes.reset();
                       e.listedId.reset();
                     }),
                EntryKind::Folder, PlaceProblem::Link},
           Case{"an id of 0 on both sides", EntryEvidence{File, FileIdentity{}, File, FileIdentity{}, true},
                EntryKind::File, PlaceProblem::Link},
           Case{"FILE_INVALID_FILE_ID on both sides",
                EntryEvidence{File, WindowsFileIdentity(0, ~0ull, 0), File, WindowsFileIdentity(0, ~0ull, 0), true},
                EntryKind::File, PlaceProblem::Link},
           Case{"final path unavailable",
                with(evidence(File, File), [](EntryEvidence& e) { e.finalPathIsEntry.reset(); }), EntryKind::File,
                PlaceProblem::Link},
           // What shows that the handle lies elsewhere.
           Case{"a junction or a link to a folder", evidence(Folder | Link, Folder | Link), EntryKind::Folder,
                PlaceProblem::Link},
           Case{"a link to a folder that the system followed (Wine's host links)", evidence(Folder, Folder | Link),
                EntryKind::Folder, PlaceProblem::Link},
           Case{"a link to a file that the system followed", evidence(File, File | Link), EntryKind::File,
                PlaceProblem::Link},
           Case{"another file's id",
                with(evidence(File, File), [](EntryEvidence& e) { e.id = WindowsFileIdentity(0, 0x5678, 0); }),
                EntryKind::File, PlaceProblem::Link},
           Case{"ids that differ in their upper half", EntryEvidence{File, id, File, wideId, true}, EntryKind::File,
                PlaceProblem::Link},
           Case{"a final path elsewhere",
                with(evidence(Folder, Folder), [](EntryEvidence& e) { e.finalPathIsEntry = false; }), EntryKind::Folder,
                PlaceProblem::Link},
           // Something other than what is wanted.
           Case{"a file where a folder is wanted", evidence(File, File), EntryKind::Folder, PlaceProblem::NotAFolder},
           Case{"a folder where a file is wanted", evidence(Folder, Folder), EntryKind::File, PlaceProblem::AFolder},
           Case{"a junction where a file is wanted", evidence(Folder | Link, Folder | Link), EntryKind::File,
                PlaceProblem::AFolder},
       }) {
    EXPECT_EQ(JudgeEntry(c.evidence, c.wanted), c.problem) << c.what;
  }
}

#ifdef _WIN32
// The folding that claims and checks use is the system's: every unit folds to one that CompareStringOrdinal
// takes as equal to it, and the pairs that a table of a few scripts would miss fold together.
TEST(SystemNameFold, FoldsAsCompareStringOrdinalDoes) {
  const CaseFold fold = SystemNameFold();
  ASSERT_NE(fold, nullptr);
  for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
    const wchar_t own = static_cast<wchar_t>(unit);
    const wchar_t folded = static_cast<wchar_t>(fold(static_cast<char16_t>(unit)));
    ASSERT_EQ(::CompareStringOrdinal(&own, 1, &folded, 1, TRUE), CSTR_EQUAL) << std::hex << unit;
  }
  // Names told alike or apart by the folding as by the system, the pairs that a table of a few scripts
  // missed among them; a character beyond U+FFFF keeps its case, unit by unit.
  struct Pair {
    std::wstring a, b;
    bool alike;
  };
  for (const Pair& pair : {Pair{L"readme", L"README", true}, Pair{L"\u0101x", L"\u0100x", true},
                           Pair{L"\uFF41", L"\uFF21", true}, Pair{L"\u0561\u0562", L"\u0531\u0532", true},
                           Pair{L"\u03B1", L"\u0391", true}, Pair{L"\u0436", L"\u0416", true}, Pair{L"a", L"b", false},
                           Pair{L"stra\u00DFe", L"STRASSE", false}, Pair{L"\xD801\xDC28", L"\xD801\xDC00", false}}) {
    const int length = static_cast<int>(pair.a.size());
    const bool system = ::CompareStringOrdinal(pair.a.c_str(), length, pair.b.c_str(), static_cast<int>(pair.b.size()),
                                               TRUE) == CSTR_EQUAL;
    bool folded = pair.a.size() == pair.b.size();
    for (std::size_t i = 0; folded && i < pair.a.size(); ++i) {
      folded = fold(static_cast<char16_t>(pair.a[i])) == fold(static_cast<char16_t>(pair.b[i]));
    }
    EXPECT_EQ(system, pair.alike) << length;
    EXPECT_EQ(folded, pair.alike) << length;
  }
}
#endif

}  // namespace
}  // namespace zentrel
