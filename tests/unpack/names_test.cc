/*
 * Checks how names stored in a cache become paths on disk, how patterns pick entries and how the
 * command line is read, mostly from tables of inputs with their expected results. A name first
 * goes through MakeSafeName, which splits it into harmless components, and NameClaims then turns
 * those into a path that no earlier entry holds. A NameClaims object remembers what was claimed
 * before, so the order of the names in a table decides which of them gets a number. The
 * command-line tests go through small lambdas that share one problem string, which holds the
 * message of the latest parse.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "index/name_table.h"
#include "platform/name_case.h"
#include "platform/system_kind.h"
#include "text/name_text.h"
#include "unpack/command_line.h"
#include "unpack/entry_pattern.h"
#include "unpack/name_claims.h"
#include "unpack/safe_name.h"

namespace zentrel::unpack {
namespace {

using namespace std::string_view_literals;

// Case folding for the tests of what it does to claims: the system's own where it has one (Windows),
// elsewhere a stand-in for the letters that the cases use.
char16_t StandInFold(char16_t unit) {
  // 0xF7 is the division sign: less 0x20 it would become 0xD7, the multiplication sign, and two
  // different names would count as one. The range stops at 0xFE because 0xFF would land on 0xDF,
  // which is no capital of it.
  const bool lower = (unit >= u'a' && unit <= u'z') || (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7) ||
                     (unit >= 0x430 && unit <= 0x44F);
  // In all three ranges the capital stands 0x20 below its small letter: 0xE4 becomes 0xC4, and
  // 0x436 becomes 0x416.
  return lower ? static_cast<char16_t>(unit - 0x20) : unit;
}

// A null fold makes NameClaims compare names unit by unit, so that Readme and README are two
// files.
CaseFold FoldOrNone(bool foldCase) {
  if (!foldCase) return nullptr;
  return SystemNameFold() ? SystemNameFold() : &StandInFold;
}

// Makes names printable in failure messages. It loses information: every unit from 0x80 up becomes
// '#', so a surrogate pair shows as "##" and different names can look alike.
std::string Ascii(std::u16string_view units) {
  std::string out;
  for (const char16_t unit : units) out += unit < 0x80 ? static_cast<char>(unit) : '#';
  return out;
}

TEST(SafeName, HostileNamesBecomePathsInsideTheFolder) {
  struct Case {
    std::u16string name;
    std::u16string path;  // components joined by '/'; empty for no path at all
    // Swapping a backslash for a slash alone does not count as a change; dropping, replacing or
    // adding something does.
    bool changed;
  };
  // A ".." is dropped, not resolved, so "a/../../b" gives "a/b" and the "a" stays. Trailing dots
  // and spaces go next to nothing else: "..." is trimmed to nothing and then stands as "_".
  // Characters are replaced one for one, so "::" becomes "__". A device name is recognised by what
  // stands before the first dot, even with a space there, which is why "aux .txt" gets its
  // underscore while "COM10" and "console.log" are left as they are.
  const Case cases[] = {
      {u"readme.txt", u"readme.txt", false},
      {u"photos/cat.jpg", u"photos/cat.jpg", false},
      {u"photos\\cat.jpg", u"photos/cat.jpg", false},  // both separators separate folders
      {u"m\u00fcsic/\u6771\u4eac.ogg", u"m\u00fcsic/\u6771\u4eac.ogg", false},
      {u"\U0001F600.png", u"\U0001F600.png", false},  // a surrogate pair is one character and stays
      {u"", u"", false},                              // nothing to name a file: skipped
      // Traversal and roots.
      {u"../../etc/passwd", u"etc/passwd", true},
      {u"a/../../b", u"a/b", true},
      {u"..\\..\\windows\\win.ini", u"windows/win.ini", true},
      {u"./a/./b", u"a/b", true},
      {u"a//b", u"a/b", true},
      {u"/etc/passwd", u"etc/passwd", true},
      {u"\\\\server\\share\\x", u"server/share/x", true},
      {u"//server/share/x", u"server/share/x", true},
      {u"\\\\?\\C:\\Windows\\x", u"Windows/x", true},
      {u"\\\\.\\PhysicalDrive0", u"PhysicalDrive0", true},
      {u"\\??\\C:\\x", u"x", true},
      {u"C:\\Windows\\win.ini", u"Windows/win.ini", true},
      {u"c:/x", u"x", true},
      {u"C:evil", u"evil", true},
      {u"..", u"_", true},
      {u"/", u"_", true},
      {u"...", u"_", true},
      {u"a/.../b", u"a/_/b", true},
      // Characters a name cannot hold, streams, controls.
      {u"file.txt:stream", u"file.txt_stream", true},
      {u"file.txt::$DATA", u"file.txt__$DATA", true},
      {u"a<b>c|d?e*f\"g", u"a_b_c_d_e_f_g", true},
      {u"bell\a tab\t nl\n", u"bell_ tab_ nl_", true},
      {std::u16string(u"nul\0inside", 10), u"nul_inside", true},
      {u"del\x7F c1\u0085", u"del_ c1_", true},
      {u"evil\u202Etxt.exe", u"evil_txt.exe", true},
      {u"line\u2028break", u"line_break", true},
      {u"\xD800lone", u"_lone", true},
      {u"lone\xDC00", u"lone_", true},
      // Windows device names, with any extension, in any case.
      {u"CON", u"_CON", true},
      {u"con.txt", u"_con.txt", true},
      {u"Com1.log", u"_Com1.log", true},
      {u"LPT9", u"_LPT9", true},
      {u"aux .txt", u"_aux .txt", true},
      {u"nul.tar.gz", u"_nul.tar.gz", true},
      {u"CONOUT$", u"_CONOUT$", true},
      {u"COM\u00B9", u"_COM\u00B9", true},
      {u"dir/prn/x", u"dir/_prn/x", true},
      {u"COM10", u"COM10", false},
      {u"CONSOLE", u"CONSOLE", false},
      {u"console.log", u"console.log", false},
      // Trailing dots and spaces, which Windows would drop.
      {u"name. . .", u"name", true},
      {u"folder./x", u"folder/x", true},
      {u"trailing ", u"trailing", true},
      {u" leading", u" leading", false},
      {u".hidden", u".hidden", false},
  };
  for (const Case& c : cases) {
    const SafeName safe = MakeSafeName(c.name);
    // The ASCII forms come first for a readable message; since they may hide a difference, the
    // next check compares the exact units.
    EXPECT_EQ(Ascii(JoinComponents(safe.components)), Ascii(c.path)) << Ascii(c.name);
    EXPECT_EQ(JoinComponents(safe.components), c.path) << Ascii(c.name);
    EXPECT_EQ(safe.changed, c.changed) << Ascii(c.name);
    // These checks do not depend on the table's expected paths, so a wrong row cannot let a
    // climbing or splitting component pass.
    for (const std::u16string& component : safe.components) {
      EXPECT_FALSE(component.empty() || component == u"." || component == u"..") << Ascii(c.name);
      // A colon would name a drive or a stream on Windows, and either slash would split the
      // component in two.
      EXPECT_EQ(component.find_first_of(u"/\\:"), std::u16string::npos) << Ascii(c.name);
    }
  }
}

// Names made of the characters that matter most, at random: whatever the mix, every component is one that
// Windows and POSIX take as an ordinary name inside the folder.
TEST(SafeName, NoMixOfHostileCharactersYieldsAnUnsafeComponent) {
  // A high surrogate alone, never its partner: a pair that formed would rightly be kept.
  const std::u16string_view alphabet = u"./\\:?*<>|\" CON nul.AUX COM1 lpt9 a\0\x01\x7F\u0085\u202E\xD800"sv;
  // The sv suffix keeps the length of the literal, so the null inside it and all that follows
  // count. Dots and spaces are missing here because they may stand inside a name; only the end of
  // a component is checked for them.
  const std::u16string_view forbidden = u"/\\:?*<>|\"\0\x01\x7F\u0085\u202E\xD800"sv;
  // A fixed seed gives the same names on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::u16string name;
    // Lengths run from 0 to 11, so the empty name turns up too.
    for (std::size_t length = random() % 12; length > 0; --length) name += alphabet[random() % alphabet.size()];
    const SafeName safe = MakeSafeName(name);
    // Only the empty name yields no components; a name made of nothing but dots or slashes still
    // yields "_".
    EXPECT_EQ(safe.components.empty(), name.empty());
    for (const std::u16string& component : safe.components) {
      // This has to stop the test, as back() below is undefined on an empty string.
      ASSERT_FALSE(component.empty()) << Ascii(name);
      ASSERT_NE(component, u"..") << Ascii(name);
      ASSERT_NE(component.back(), u'.') << Ascii(name);
      ASSERT_NE(component.back(), u' ') << Ascii(name);
      ASSERT_EQ(component.find_first_of(forbidden), std::u16string::npos) << Ascii(name);
      // A safe component must come through a second pass unchanged. This also covers the device
      // names: a bare "CON" left by the first pass would become "_CON" here.
      ASSERT_EQ(MakeSafeName(component).components, std::vector<std::u16string>{component}) << Ascii(name);
    }
  }
}

// Serves both the UTF-16 names and the UTF-8 text expected for them.
template <typename Char>
std::basic_string<Char> Repeated(std::basic_string_view<Char> part, std::size_t count) {
  std::basic_string<Char> text;
  for (std::size_t i = 0; i < count; ++i) text += part;
  return text;
}

// A message names an entry by its start and its end when the whole name would bury the message; a pair
// of surrogates is one character, never cut in two.
TEST(QuotedNameForMessage, LongNamesKeepTheirStartTheirEndAndTheirLength) {
  // The two lambdas turn literals into views; Repeated cannot deduce Char from a literal by
  // itself.
  const auto units = [](std::u16string_view part, std::size_t count) { return Repeated(part, count); };
  const auto text = [](std::string_view part, std::size_t count) { return Repeated(part, count); };
  // "head"..."tail" (n characters), put together piece by piece.
  const auto cut = [](const std::string& head, const std::string& tail, std::size_t characters) {
    std::string shown = "\"";
    shown += head;
    shown += "\"...\"";
    shown += tail;
    shown += "\" (" + std::to_string(characters) + " characters)";
    return shown;
  };
  // The emoji is two units in the name but four bytes in the UTF-8 message; forty of them make the
  // longest head or tail that is shown.
  const std::string smiles = text("\xF0\x9F\x98\x80", 40);
  struct Case {
    std::u16string name;
    std::string shown;
  };
  // The limit is 100 characters: 100 are shown whole, 101 are cut to the first and last 40.
  // Characters are counted, not units, so 60 emoji and 50 letters make 110 although they take 170
  // units. An escaped control character counts as one, though it is shown as four.
  for (const Case& c : {
           Case{u"short", "\"short\""},
           Case{units(u"a", 100), "\"" + std::string(100, 'a') + "\""},
           Case{units(u"a", 50) + units(u"b", 51), cut(text("a", 40), text("b", 40), 101)},
           Case{units(u"\U0001F600", 60) + units(u"b", 50), cut(smiles, text("b", 40), 110)},
           Case{units(u"a", 70) + units(u"\U0001F600", 50), cut(text("a", 40), smiles, 120)},
           Case{units(u"\x01", 101), cut(text("\\x01", 40), text("\\x01", 40), 101)},
       }) {
    EXPECT_EQ(QuotedNameForMessage(c.name), c.shown) << c.name.size();
  }
}

TEST(NameClaims, NoTwoEntriesShareAFileAndNoFileBlocksAFolder) {
  struct Case {
    bool foldCase;
    std::vector<std::u16string> names;
    std::vector<std::u16string> paths;
  };
  // A file "a" forces the later folder "a" to become "a (2)", and "a/c" then joins that same
  // folder. The other way round, a file yields to a folder. A number already in use is skipped:
  // with "a (2).txt" present, the second "a.txt" becomes "a (3).txt". Under folding, a folder
  // keeps its first spelling, so "dir/y" goes to "Dir/y", while a renamed file keeps its own.
  const Case cases[] = {
      {false, {u"a.txt", u"a.txt", u"a.txt"}, {u"a.txt", u"a (2).txt", u"a (3).txt"}},
      {false, {u"a", u"a/b", u"a/c"}, {u"a", u"a (2)/b", u"a (2)/c"}},
      {false, {u"a/b", u"a"}, {u"a/b", u"a (2)"}},
      {false, {u".hidden", u".hidden"}, {u".hidden", u".hidden (2)"}},
      {false, {u"a (2).txt", u"a.txt", u"a.txt"}, {u"a (2).txt", u"a.txt", u"a (3).txt"}},
      {false, {u"Readme", u"README"}, {u"Readme", u"README"}},
      {true, {u"Readme", u"README", u"readme"}, {u"Readme", u"README (2)", u"readme (3)"}},
      {true, {u"Dir/x", u"dir/y", u"DIR"}, {u"Dir/x", u"Dir/y", u"DIR (2)"}},
      {true,
       {u"\u00C4rger", u"\u00E4rger", u"\u0416", u"\u0436"},
       {u"\u00C4rger", u"\u00E4rger (2)", u"\u0416", u"\u0436 (2)"}},
  };
  for (const Case& c : cases) {
    // Each case starts with nothing claimed; within a case the claims add up.
    NameClaims claims(FoldOrNone(c.foldCase));
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      const std::vector<std::u16string> components = MakeSafeName(c.names[i]).components;
      bool renamed = false;
      const std::u16string path = JoinComponents(claims.Claim(components, renamed));
      EXPECT_EQ(Ascii(path), Ascii(c.paths[i])) << Ascii(c.names[i]);
      // Taking over another spelling of a folder counts as renaming too: "dir/y" placed at "Dir/y"
      // must be reported.
      EXPECT_EQ(renamed, path != c.names[i]) << Ascii(c.names[i]);
    }
  }
}

// A cache may name every entry alike: each still gets a path of its own, the last one its number.
TEST(NameClaims, ManyEntriesOfOneNameEachGetAPath) {
  for (const bool foldCase : {false, true}) {
    NameClaims claims(FoldOrNone(foldCase));
    bool renamed = false;
    std::u16string last;
    // The first entry keeps the plain name and the second gets (2), so the last gets (50000).
    // Trying the numbers from 2 afresh for each entry would take about 1.25 billion tries.
    for (int i = 0; i < 50000; ++i) last = JoinComponents(claims.Claim({u"same.txt"}, renamed));
    EXPECT_EQ(Ascii(last), "same (50000).txt");
    // The seventh entry above already took "same (7).txt", so an entry really named that gets a
    // number of its own after the old one.
    EXPECT_EQ(Ascii(JoinComponents(claims.Claim({u"same (7).txt"}, renamed))), "same (7) (2).txt");
    // A folder that files took every suffix of.
    for (int i = 0; i < 1000; ++i) claims.Claim({u"dir"}, renamed);
    // The files hold "dir" and "dir (2)" to "dir (1000)", so the folder becomes "dir (1001)". All
    // 1000 entries must find that one folder again, where the last "x" gets (1000).
    for (int i = 0; i < 1000; ++i) last = JoinComponents(claims.Claim({u"dir", u"x"}, renamed));
    EXPECT_EQ(Ascii(last), "dir (1001)/x (1000)");
  }
}

TEST(EntryPattern, MatchesAsUnzipDoes) {
  struct Case {
    std::u16string pattern;
    std::u16string name;
    bool matches;
  };
  // In brackets, a ']' that comes first and a '-' that comes last stand for themselves. The
  // pattern with five stars can never match 200 letters a, as there is no b; a matcher that tried
  // every placement of its four a's would go through some 65 million of them.
  const Case cases[] = {
      {u"*", u"any/path/at/all", true},
      {u"*", u"", true},
      {u"*.md", u"notes.md", true},
      {u"*.md", u"docs/notes.md", true},  // '*' crosses folders
      {u"*.md", u"notes.mdx", false},
      {u"photos/*", u"photos/cat.jpg", true},
      {u"?.md", u"a.md", true},
      {u"?.md", u"ab.md", false},
      {u"?", u"\U0001F600", true},  // one character, two units
      {u"[ab]*", u"b1", true},
      {u"[!ab]*", u"b1", false},
      {u"[^ab]*", u"c", true},
      {u"[a-c]x", u"bx", true},
      {u"[a-c]x", u"dx", false},
      {u"[]]", u"]", true},
      {u"[a-]", u"-", true},
      {u"[", u"[", true},  // no closing ']': an ordinary character
      {u"a*b*c", u"axxbyyc", true},
      {u"a*b*c", u"axxbyy", false},
      {u"*a*a*a*a*b", std::u16string(200, u'a'), false},
      {u"README", u"readme", false},  // case counts
      {u"", u"", true},
      {u"", u"a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << Ascii(c.pattern) << " ~ " << Ascii(c.name);
  }
}

// Rows count from 0. Only '#' followed by digits to the end is a row number; anything else stays a
// pattern to match against names.
TEST(EntryPattern, HashNumberSelectsOneEntry) {
  EXPECT_EQ(ParseEntryPattern(u"#3").row, 3u);
  EXPECT_EQ(ParseEntryPattern(u"#0").row, 0u);
  EXPECT_FALSE(ParseEntryPattern(u"#").row);
  EXPECT_FALSE(ParseEntryPattern(u"#3a").row);
  EXPECT_FALSE(ParseEntryPattern(u"3").row);
  // A number too large for any row must stay too large and not wrap round to the row of some other
  // entry.
  EXPECT_GT(*ParseEntryPattern(u"#99999999999999999999999").row, 0xFFFFFFFFu);

  NameTable names;
  for (const char16_t* name : {u"readme.txt", u"photos/cat.jpg", u"notes.md", u"#1"}) {
    // Each name is stored with a closing null, which must not take part in matching, or "*.md"
    // would miss "notes.md".
    names.Append(std::u16string(name) + u'\0');
  }
  // "#1" means row 1, photos/cat.jpg, and not the entry called "#1"; writing the pattern as "[#]1"
  // reaches that one, in row 3. "#4" lies just past the last of the four rows.
  const Selection selection =
      SelectEntries(names, {ParseEntryPattern(u"#1"), ParseEntryPattern(u"*.md"), ParseEntryPattern(u"*.zip"),
                            ParseEntryPattern(u"[#]1"), ParseEntryPattern(u"#4")});
  EXPECT_EQ(selection.rows, (std::vector<std::uint32_t>{1, 2, 3}));
  // These are positions in the list of patterns, not rows: "*.zip" and "#4" found nothing.
  EXPECT_EQ(selection.unmatched, (std::vector<std::size_t>{2, 4}));
  // No patterns at all selects every entry.
  EXPECT_EQ(SelectEntries(names, {}).rows.size(), 4u);
}

TEST(UnpackCommandLine, OptionsAndTheirConflicts) {
  std::string problem;
  // Puts the program's name in front, as the parser expects, and clears the message so that none
  // is left from an earlier call.
  const auto command = [&problem](std::vector<NativePath> arguments) {
    arguments.insert(arguments.begin(), "zentrel-unpack");
    problem.clear();
    return ParseCommandLine(arguments, problem);
  };
  // The run that a command line asks for, and the question it asks instead.
  const auto parse = [&command](std::vector<NativePath> arguments) -> std::optional<Request> {
    const std::optional<Command> parsed = command(std::move(arguments));
    // A refused command line and a question both give nothing here, so a test for refusal has to
    // call command itself.
    if (!parsed || !std::holds_alternative<Request>(*parsed)) return std::nullopt;
    return std::get<Request>(*parsed);
  };
  const auto question = [&command](std::vector<NativePath> arguments) -> std::optional<Question> {
    const std::optional<Command> parsed = command(std::move(arguments));
    if (!parsed || !std::holds_alternative<Question>(*parsed)) return std::nullopt;
    return std::get<Question>(*parsed);
  };
  // Options may stand between and after the operands: the first operand is the cache, the others
  // are patterns, kept as written.
  const auto full = parse({"-o", "-d", "out", "c.zcache", "*.md", "--json", "#2"});
  ASSERT_TRUE(full) << problem;
  EXPECT_EQ(full->mode, Mode::Extract);
  EXPECT_EQ(full->existing, ExistingFiles::Overwrite);
  EXPECT_EQ(full->directory, NativePath("out"));
  EXPECT_TRUE(full->json);
  EXPECT_EQ(full->cache, NativePath("c.zcache"));
  EXPECT_EQ(full->patterns, (std::vector<NativePath>{"*.md", "#2"}));

  // Every way of writing the same request as POSIX utilities and GNU's long options take it.
  struct Spelling {
    std::vector<NativePath> arguments;
    Mode mode;
    ExistingFiles existing;
    // Empty when no folder was given, which differs from a folder given as an empty string by
    // "--directory=".
    std::optional<NativePath> directory;
    bool quiet;
    std::vector<NativePath> exclusions;
  };
  // In a cluster, the first letter that takes a value takes the rest of the argument: "-ldout" is
  // -l with folder "out", and "-od=x" keeps the '=' in its value. If nothing is left, the next
  // argument is the value, even if it looks like an option. Exclusions add up in the order given.
  const std::vector<Spelling> spellings = {
      {{"-lq", "c"}, Mode::List, ExistingFiles::Report, std::nullopt, true, {}},
      {{"-l", "-q", "c"}, Mode::List, ExistingFiles::Report, std::nullopt, true, {}},
      {{"--list", "--quiet", "c"}, Mode::List, ExistingFiles::Report, std::nullopt, true, {}},
      {{"-tq", "c"}, Mode::Test, ExistingFiles::Report, std::nullopt, true, {}},
      {{"--test", "c"}, Mode::Test, ExistingFiles::Report, std::nullopt, false, {}},
      {{"-p", "c"}, Mode::ToStandardOutput, ExistingFiles::Report, std::nullopt, false, {}},
      {{"--to-stdout", "c"}, Mode::ToStandardOutput, ExistingFiles::Report, std::nullopt, false, {}},
      {{"-ldout", "c"}, Mode::List, ExistingFiles::Report, NativePath("out"), false, {}},
      {{"-ld", "out", "c"}, Mode::List, ExistingFiles::Report, NativePath("out"), false, {}},
      {{"-dout", "c"}, Mode::Extract, ExistingFiles::Report, NativePath("out"), false, {}},
      {{"c", "-d", "out"}, Mode::Extract, ExistingFiles::Report, NativePath("out"), false, {}},
      {{"--directory=out", "c"}, Mode::Extract, ExistingFiles::Report, NativePath("out"), false, {}},
      {{"--directory", "out", "c"}, Mode::Extract, ExistingFiles::Report, NativePath("out"), false, {}},
      {{"--directory=", "c"}, Mode::Extract, ExistingFiles::Report, NativePath(""), false, {}},
      {{"-d", "-l", "c"}, Mode::Extract, ExistingFiles::Report, NativePath("-l"), false, {}},  // a value is a value
      {{"-od=x", "c"}, Mode::Extract, ExistingFiles::Overwrite, NativePath("=x"), false, {}},
      {{"--overwrite", "c"}, Mode::Extract, ExistingFiles::Overwrite, std::nullopt, false, {}},
      {{"-nq", "c"}, Mode::Extract, ExistingFiles::Keep, std::nullopt, true, {}},
      {{"--never-overwrite", "c"}, Mode::Extract, ExistingFiles::Keep, std::nullopt, false, {}},
      {{"-x", "*.tmp", "-x#3", "c"}, Mode::Extract, ExistingFiles::Report, std::nullopt, false, {"*.tmp", "#3"}},
      {{"--exclude=*.tmp", "--exclude", "-n", "c"},
       Mode::Extract,
       ExistingFiles::Report,
       std::nullopt,
       false,
       {"*.tmp", "-n"}},
      {{"-qx*.tmp", "c"}, Mode::Extract, ExistingFiles::Report, std::nullopt, true, {"*.tmp"}},
  };
  for (const Spelling& c : spellings) {
    std::string shown;
    for (const NativePath& argument : c.arguments) shown += argument.string() + " ";
    // Names the spelling in every failure message of this round.
    SCOPED_TRACE(shown);
    const auto request = parse(c.arguments);
    ASSERT_TRUE(request) << problem;
    EXPECT_EQ(request->mode, c.mode);
    EXPECT_EQ(request->existing, c.existing);
    EXPECT_EQ(request->directory, c.directory);
    EXPECT_EQ(request->quiet, c.quiet);
    EXPECT_EQ(request->exclusions, c.exclusions);
    EXPECT_EQ(request->cache, NativePath("c"));
    EXPECT_TRUE(request->patterns.empty());
  }

  // After "--" nothing is an option: "-cache" is the cache and "-n" a pattern.
  const auto ended = parse({"-l", "--", "-cache", "-n"});
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->mode, Mode::List);
  EXPECT_EQ(ended->cache, NativePath("-cache"));
  EXPECT_EQ(ended->patterns, (std::vector<NativePath>{"-n"}));
  EXPECT_EQ(parse({"--", "-x"})->cache, NativePath("-x"));  // a file named like an option, after --

  // A value is the argument's own units after the letter, whatever they are: bytes that are not UTF-8 on
  // POSIX, a surrogate that stands alone on Windows.
#ifdef _WIN32
  const NativeString odd = L"caf\u00e9 \xD83D alone";
#else
  const NativeString odd = "caf\xE9 \xFF\xFE";
#endif
  // Joined in the system's own units, since a detour through another encoding could alter the odd
  // ones before the parser sees them.
  const NativeString attached = NativeString(NativePath("-d").native()) + odd;
  EXPECT_EQ(parse({NativePath(attached), NativePath(odd)})->directory->native(), odd);
  EXPECT_EQ(parse({NativePath(attached), NativePath(odd)})->cache.native(), odd);
  const NativeString longForm = NativeString(NativePath("--exclude=").native()) + odd;
  EXPECT_EQ(parse({NativePath(longForm), "c"})->exclusions.at(0).native(), odd);

  // A question wins over the other options beside it, and help wins over the version even when it
  // comes second.
  EXPECT_EQ(question({"--help"}), Question::Help);
  EXPECT_EQ(question({"-h"}), Question::Help);
  EXPECT_EQ(question({"-lh"}), Question::Help);
  EXPECT_EQ(question({"--version"}), Question::Version);
  EXPECT_EQ(question({"--version", "-h"}), Question::Help);
  // "/?" is Windows' question; elsewhere it is a path.
  EXPECT_EQ(question({"/?"}) == Question::Help, BuiltForWindows);
  EXPECT_EQ(parse({"--", "/?"})->cache, NativePath("/?"));

  // Conflicts are named by their short letters in a fixed order, however they were written:
  // "--to-stdout --list" is reported as "-l and -p". A missing or repeated value is reported under
  // the spelling used, for a repeat the second one. Long options must be written in full, so
  // "--lis" is unknown.
  for (const auto& [arguments, expected] : std::vector<std::pair<std::vector<NativePath>, std::string>>{
           {{}, "no cache file named: CACHE comes first, then the patterns of the entries to take"},
           {{"-l", "-t", "c"}, "-l and -t exclude each other"},
           {{"-lt", "c"}, "-l and -t exclude each other"},
           {{"-tp", "c"}, "-t and -p exclude each other"},
           {{"--to-stdout", "--list", "c"}, "-l and -p exclude each other"},
           {{"-o", "-n", "c"}, "-o and -n exclude each other"},
           {{"--overwrite", "-n", "c"}, "-o and -n exclude each other"},
           {{"c", "-d"}, "-d needs a folder"},
           {{"c", "-ld"}, "-d needs a folder"},
           {{"c", "--directory"}, "--directory needs a folder"},
           {{"c", "-x"}, "-x needs a pattern"},
           {{"c", "--exclude"}, "--exclude needs a pattern"},
           {{"-d", "a", "-d", "b", "c"}, "-d given twice"},
           {{"-da", "--directory=b", "c"}, "--directory given twice"},
           {{"-z", "c"}, "unknown option -z"},
           {{"-lz", "c"}, "unknown option -z in -lz"},
           {{"--bogus", "c"}, "unknown option --bogus"},
           {{"--bogus=1", "c"}, "unknown option --bogus"},
           {{"--list=yes", "c"}, "--list takes no value"},
           {{"--lis", "c"}, "unknown option --lis"},
           {{"-p", "--json", "c"}, "-p writes the entries' data alone to standard output: --json does not go with it"},
           {{"-pd", "out", "c"}, "-p writes to standard output, not into a folder: -d does not go with it"},
           {{"-po", "c"}, "-p writes to standard output, not into a folder: -o does not go with it"},
           {{"-pn", "c"}, "-p writes to standard output, not into a folder: -n does not go with it"},
       }) {
    // This call fills problem, so it must come before the comparison of the text.
    EXPECT_FALSE(command(arguments)) << expected;
    EXPECT_EQ(problem, expected);
  }
}

// One ".zcache" ending is removed, so "x.tar.zcache" gives "x.tar". Without that ending the bare
// name would be the cache file's own, so ".unpacked" is added. The cache's folder is dropped and
// the result goes under the second argument.
TEST(UnpackCommandLine, DefaultFolderIsNeverTheCacheItself) {
  // An empty base adds nothing in front, so the results below are plain relative names.
  const NativePath here;
  EXPECT_EQ(DefaultDirectory(NativePath("caches") / "sample.zcache", here), NativePath("sample"));
  EXPECT_EQ(DefaultDirectory("x.tar.zcache", here), NativePath("x.tar"));
  EXPECT_EQ(DefaultDirectory("sample", here), NativePath("sample.unpacked"));
  EXPECT_EQ(DefaultDirectory(".hidden", here), NativePath(".hidden.unpacked"));
  EXPECT_EQ(DefaultDirectory("sample.zcache", "base"), NativePath("base") / "sample");
}

}  // namespace
}  // namespace zentrel::unpack
