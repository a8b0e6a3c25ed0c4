/*
 * Checks that reading a plan from YAML and writing it back lose nothing. Most tests build or read
 * a plan, pass it through writePlanYaml and readPlanYaml, and compare the result with operator==
 * or the text byte for byte, often by way of roundTrip. A table of faulty documents goes through
 * the reader alone and pins the path and position in its error messages, while a table of escapes
 * pins the exact UTF-8 a text must give. The last test covers the overload of the writer that
 * hands its text to a callback in pieces and stops when that callback returns false.
 */
#include "plan/plan_yaml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace cuvelo::plan {
namespace {

// Opened in binary mode so that no line ending is translated, which the byte-for-byte comparison
// relies on. A file that cannot be opened gives an empty string instead of an error, so a caller
// that needs the content has to check for that itself.
std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(CUVELO_PLAN_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes the plan and reads the text back. A failed read is recorded with the reader's message and
// the text, and then an empty Plan is returned, so the caller goes on and its own comparison
// normally fails too. The streamed part runs only on failure, so error() is not asked of a good
// result.
Plan roundTrip(const Plan& plan) {
  auto read = readPlanYaml(writePlanYaml(plan));
  EXPECT_TRUE(read) << read.error().message() << "\n" << writePlanYaml(plan);
  return read.value_or(Plan{});
}

TEST(PlanYaml, ExampleDocumentReadsAndWritesBackByteForByte) {
  const std::string document = readFixture("example.cuvelo");
  // An empty text here means that the fixture was not found, which would otherwise show up as a
  // confusing failure further down.
  ASSERT_FALSE(document.empty());

  const auto plan = readPlanYaml(document);
  ASSERT_TRUE(plan) << plan.error().message();
  EXPECT_EQ(plan->header.von, "16:30:00");
  EXPECT_EQ(plan->header.created, Timestamp(1764576902, 500'000'000, 3600));
  EXPECT_EQ(plan->header.auto_restart_before_playback, std::optional<bool>(false));
  // ASSERT instead of EXPECT because the next lines index into cues; going on with an empty list
  // would be undefined behaviour. The same holds for the banner and the command list below.
  ASSERT_EQ(plan->cues.size(), 1u);
  const CueItem& cue = plan->cues[0];
  ASSERT_TRUE(cue.banner.has_value());
  EXPECT_EQ(cue.banner->duration, 10);
  ASSERT_EQ(cue.vmix_commands.size(), 1u);
  EXPECT_EQ(cue.vmix_commands[0].vmix_input_data["number"], 1);
  // JSON numbers compare by value, so the line above would also accept 1.0. This one makes sure
  // the number was read as an integer.
  EXPECT_TRUE(cue.vmix_commands[0].vmix_input_data["number"].is_number_integer());
  EXPECT_EQ(cue.vmix_commands[0].created, "2025-12-01T09:20:11.123Z");
  EXPECT_EQ(cue.cue_overlays, (std::vector<CueOverlay>{{1, ""}}));

  const std::string written = writePlanYaml(*plan);
  EXPECT_EQ(written, document);
  // Compares plans where the line above compares texts: even if the layout changed on purpose, the
  // values must still survive.
  EXPECT_EQ(roundTrip(*plan), *plan);
}

// The reader takes a bare number as short form for an overlay with an empty input_key, but the
// writer knows only the long form. Reading and saving such a document therefore changes its text
// and not its plan.
TEST(PlanYaml, BareChannelNumbersAreOverlaysAndAreWrittenAsMappings) {
  const auto plan = readPlanYaml(
      "cues:\n"
      "    - id: a\n"
      "      cue_overlays: [1, 3]\n");
  ASSERT_TRUE(plan) << plan.error().message();
  EXPECT_EQ(plan->cues[0].cue_overlays, (std::vector<CueOverlay>{{1, ""}, {3, ""}}));
  const std::string written = writePlanYaml(*plan);
  // The leading spaces are part of the check: the keys of a cue are indented by 6, the dash of a
  // list inside it by 10 and the keys after that dash by 12.
  EXPECT_NE(written.find("      cue_overlays:\n"
                         "          - channel: 1\n"
                         "            input_key: \"\"\n"
                         "          - channel: 3\n"
                         "            input_key: \"\"\n"),
            std::string::npos)
      << written;
}

// One faulty document and a part of the message it must produce. Only a part is compared, so a row
// may leave out the position in front or the quoted value behind.
struct FailureCase {
  const char* name;
  const char* document;
  const char* message;  // contained in the error
};

// The first row spells out the whole message: in its third line "pos: " follows six spaces, so the
// value starts at column 12, counted from 1. The paths use the keys of the document, with list
// indexes in brackets. 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds,
// and 30 February has the right form but no such day. In the Latin-1 row the literal is split
// before the "e", which would otherwise be read as another digit of the hex escape.
const FailureCase kFailures[] = {
    {"pos_as_text", "cues:\n    - id: a\n      pos: abc\n",
     "yaml: line 3, column 12: cues[0].pos: expected an integer, got \"abc\""},
    {"pos_quoted", "cues:\n    - pos: \"3\"\n", "cues[0].pos: expected an integer, got \"3\""},
    {"pos_fraction", "cues:\n    - pos: 2.5\n", "cues[0].pos: expected an integer"},
    {"pos_too_big", "cues:\n    - pos: 9223372036854775808\n", "cues[0].pos: integer out of range"},
    {"overlay_text", "cues:\n    - cue_overlays: [1, two]\n",
     "cannot unmarshal CueOverlay: expected struct or integer"},
    {"overlay_list", "cues:\n    - cue_overlays: [[1]]\n",
     "cannot unmarshal CueOverlay: expected struct or integer"},
    {"flag_as_text", "header:\n    web_controller_enabled: sometimes\n",
     "header.web_controller_enabled: expected true or false, got \"sometimes\""},
    {"text_as_mapping", "header:\n    sendung:\n        a: b\n",
     "header.sendung: expected a text, got a mapping"},
    {"list_as_text", "header:\n    termine: Aufbau\n",
     "header.termine: expected a sequence, got \"Aufbau\""},
    {"free_object_as_list", "cues:\n    - vmix_commands:\n          - vmixInputData: [1]\n",
     "cues[0].vmix_commands[0].vmixInputData: expected a mapping, got a sequence"},
    {"bad_timestamp", "header:\n    created: yesterday\n",
     "header.created: expected a timestamp, got \"yesterday\""},
    {"impossible_date", "header:\n    modified: 2025-02-30T10:00:00Z\n",
     "header.modified: expected a timestamp"},
    {"duration_map_value",
     "header:\n    video_list_durations:\n        in1:\n            \"0\": x\n",
     "header.video_list_durations.in1.0: expected an integer, got \"x\""},
    {"top_level_list", "- a\n- b\n", "yaml: line 1, column 1: expected a mapping, got a sequence"},
    {"malformed", "name: [unclosed\n", "yaml-cpp: error at line"},
    {"latin1",
     "name: Morning\nsendung: Gr\xfc\xdf"
     "e\n",
     "yaml: invalid UTF-8 in line 2"},
    {"lone_surrogate_escape", "name: \"\\ud800\"\n", "invalid unicode"},
};

class ReadFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReadFailure, YieldsOnlyTheReadersMessage) {
  const auto plan = readPlanYaml(GetParam().document);
  // Has to stop the test, since error() below may only be asked when there is no plan.
  ASSERT_FALSE(plan) << "read a plan from a faulty document";
  EXPECT_NE(plan.error().message().find(GetParam().message), std::string::npos)
      << plan.error().message();
}

// The row's name becomes part of the test name. gtest accepts only letters, digits and underscores
// there and wants each name once, so new rows must keep to that.
INSTANTIATE_TEST_SUITE_P(All, ReadFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& i) { return std::string(i.param.name); });

// Three keys here are unknown to the plan, one at each level, and two known ones are null. The
// unknown ones must not make the read fail, and a null must count like a missing key: no banner,
// no commands.
TEST(PlanYaml, IgnoresUnknownKeysAndLeavesMissingOnesEmpty) {
  const auto plan = readPlanYaml(
      "name: Show\n"
      "written_by_a_later_version: {a: 1}\n"
      "header:\n"
      "    sendung: S\n"
      "    extra: [1, 2]\n"
      "cues:\n"
      "    - id: a\n"
      "      aufzeichnung: true\n"
      "      banner: ~\n"
      "      vmix_commands: ~\n");
  ASSERT_TRUE(plan) << plan.error().message();
  EXPECT_EQ(plan->name, "Show");
  EXPECT_EQ(plan->header.sendung, "S");
  EXPECT_TRUE(plan->header.created.isZero());
  EXPECT_FALSE(plan->header.auto_restart_before_playback.has_value());
  EXPECT_FALSE(plan->cues[0].banner.has_value());
  EXPECT_TRUE(plan->cues[0].vmix_commands.empty());

  const std::string written = writePlanYaml(*plan);
  // Unknown keys are not carried in the plan, so saving drops them.
  EXPECT_EQ(written.find("written_by_a_later_version"), std::string::npos);
  EXPECT_EQ(written.find("aufzeichnung"), std::string::npos);
  // A timestamp that was never set is still written, as year 1, instead of being left out.
  EXPECT_NE(written.find("    created: 0001-01-01T00:00:00Z\n"), std::string::npos) << written;
}

// An optional that is unset and one that holds an empty or false value mean different things in a
// plan, so the text must tell them apart. The first cue leaves its optionals unset, the second
// sets them to empty values.
TEST(PlanYaml, KeepsAbsentApartFromEmpty) {
  Plan plan;
  plan.header.auto_restart_before_playback = false;
  // The group has one unset value and one zero: the checks below want "fade_ms: 0" in the text but
  // no "volume" key anywhere.
  plan.header.controller_groups = {{"g1", "Band", {"k"}, std::nullopt, 0}};
  plan.cues.resize(2);
  plan.cues[0].id = "absent";
  plan.cues[1].id = "all_fields_empty";
  // A banner that is present with nothing but default values, unlike the first cue's, which is not
  // there at all.
  plan.cues[1].banner = Banner{};
  // Opted out of the audio settings, an own fade with no values, one that follows them.
  VmixCommand opted_out;
  opted_out.audio_fade = AudioFade{false, std::nullopt, std::nullopt};
  opted_out.audio_bus = AudioBus{false, std::nullopt};
  VmixCommand no_values;
  no_values.audio_fade = AudioFade{};
  no_values.audio_bus = AudioBus{std::nullopt, ""};
  plan.cues[1].vmix_commands = {opted_out, no_values, VmixCommand{}};

  const std::string written = writePlanYaml(plan);
  // The second key follows directly on "enabled: false" in the pattern, so a line written for one
  // of the unset values between them would break the match.
  EXPECT_NE(written.find("            audioFade:\n                enabled: false\n            "
                         "audioBus:\n                enabled: false\n"),
            std::string::npos)
      << written;
  // A fade that is present but has no values needs the empty mapping: without the key it would
  // read back as absent, like that of the third command.
  EXPECT_NE(written.find("            audioFade: {}\n"), std::string::npos) << written;
  EXPECT_EQ(written.find("manualDuration"), std::string::npos) << "false is left out";
  EXPECT_NE(written.find("    auto_restart_before_playback: false\n"), std::string::npos);
  EXPECT_NE(written.find("          fade_ms: 0\n"), std::string::npos) << written;
  EXPECT_EQ(written.find("volume"), std::string::npos);
  const auto banner = written.find("banner:");
  ASSERT_NE(banner, std::string::npos);
  // The position looked up is that of the first "banner:" in the text. If it lies behind the id of
  // the second cue, the first cue cannot have written one.
  EXPECT_GT(banner, written.find("all_fields_empty")) << "the first cue has no banner";
  EXPECT_EQ(roundTrip(plan), plan);
}

// Text that a careless writer would emit plain and read back as something else, or not at all.
const char* const kTrickyTexts[] = {
    "",
    "~",
    "null",
    "true",
    "No",
    "off",
    "5",
    "-5",
    "0x1F",
    "1.5",
    "1e3",
    ".inf",
    "16:30:00",
    "05:00",
    "1:00:00",
    "60'00",
    "2025-12-01",
    "2025-12-01 10:00:00",
    "#hash",
    "a #b",
    "a: b",
    "a:",
    "- item",
    "? x",
    "[list]",
    "{map}",
    "*alias",
    "&anchor",
    "!tag",
    "|",
    ">",
    "'single'",
    "\"dq\"",
    "%percent",
    "@at",
    "`tick",
    "<<",
    "=",
    "---",
    "...",
    " lead",
    "trail ",
    "back\\slash",
    "tab\there",
    "bell\x07",
    "del\x7f",
    "ü Ä ß",
    "nel\xc2\x85",
    "line\xe2\x80\xa8sep",
    "bom\xef\xbb\xbf",
    "multi\nline",
    "multi\nline\n",
    "multi\n\nline",
    "two\n\n",
    "\nfirst",
    "  indented\nsecond",
    "a \nb",
    "<svg>\n  <g/>\n</svg>\n",
};

// Puts each text into every kind of place the writer has to quote for: a single value, a list
// item, a map key and value, and a free object's key and value. The place matters, because in a
// free object an unquoted 5 would come back as a number.
TEST(PlanYaml, TextsReadBackUnchanged) {
  for (const char* raw : kTrickyTexts) {
    const std::string text(raw);
    Plan plan;
    plan.name = text;
    plan.header.termine = {text, "x"};
    plan.header.category_labels = {{text, text}};
    plan.cues.resize(1);
    plan.cues[0].notes = text;
    VmixCommand command;
    command.params = {{"Value", text}};
    // For the text "5" this gives {"title": "5", "5": ["5", 1]}: the inner pair is an array, since
    // its elements are not pairs themselves. The empty text takes "k" as its key here.
    command.vmix_input_data = {{"title", text}, {text.empty() ? "k" : text, {text, 1}}};
    plan.cues[0].vmix_commands = {command};

    EXPECT_EQ(roundTrip(plan), plan) << "text: \"" << text << "\"\n" << writePlanYaml(plan);
  }
}

// Documents that read (the quoted scalars over two lines are yaml-cpp's to read) must give UTF-8
// texts, and what is saved from them must read back to the same plan: yaml-cpp gave a raw 0x85
// for \N, which the writer wrote unchanged and the reader then refused as "invalid UTF-8".
struct EscapeCase {
  const char* name;
  const char* document;
  // A std::string and not a char pointer, because one row contains a NUL byte and has to give its
  // length explicitly.
  std::string text;  // the plan's name after reading
};

// Rows named _block keep the quoted text on one line, those named _full spread it over two. In
// nel_full the line break and the indentation fold into one space and \N becomes U+0085, in UTF-8
// the bytes C2 85, which gives "a b", those two bytes and "c". The "c" stands in a literal of its
// own because it is a hex digit and would be drawn into the escape before it.
const EscapeCase kEscapes[] = {
    {"nel_block", "name: \"b\\Nc\"\n",
     "b\xc2\x85"
     "c"},
    {"nel_full", "name: \"a\n  b\\Nc\"\n",
     "a b\xc2\x85"
     "c"},
    {"nbsp_full", "name: \"a\n  \\_\"\n", "a \xc2\xa0"},
    {"nel_after_two_byte_full", "name: \"\xc3\xa9\\N\n  x\"\n", "\xc3\xa9\xc2\x85 x"},
    {"line_and_paragraph_full", "name: \"\\L\n  \\P\"\n", "\xe2\x80\xa8 \xe2\x80\xa9"},
    {"hex_and_unicode_full", "name: \"\\x85\n  \\u0085\\U0001F3AC\"\n",
     "\xc2\x85 \xc2\x85\xf0\x9f\x8e\xac"},
    {"bom_escape_block", "name: \"\\uFEFFx\"\n", "\xef\xbb\xbfx"},
    {"controls_block", "name: \"\\0\\x01\\e\\t\"\n", std::string("\0\x01\x1b\t", 4)},
};

class EscapedText : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapedText, ReadsAsUtf8AndSavesToTheSameValue) {
  const EscapeCase& c = GetParam();
  const auto read = readPlanYaml(c.document);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->name, c.text);
  const std::string saved = writePlanYaml(*read);
  const auto back = readPlanYaml(saved);
  ASSERT_TRUE(back) << back.error().message() << "\n" << saved;
  // The value must survive the save, and the line below asks in addition that a second save gives
  // the same bytes.
  EXPECT_EQ(*back, *read) << saved;
  EXPECT_EQ(writePlanYaml(*back), saved);
}

INSTANTIATE_TEST_SUITE_P(All, EscapedText, ::testing::ValuesIn(kEscapes),
                         [](const auto& i) { return std::string(i.param.name); });

// A text that is not UTF-8 cannot come from the reader or the page, but if one reaches the
// writer it is saved as U+FFFD, never as bytes that make the file unreadable.
TEST(PlanYaml, WritesTextThatIsNotUtf8SoThatItReadsBack) {
  Plan plan;
  plan.name = "Input\xe9 1";
  plan.header.category_labels = {{"k\xff", "\x85"}};
  plan.cues.resize(1);
  // Each byte that fits no UTF-8 sequence is replaced by itself, so the pair C0 AF becomes two
  // U+FFFD and not one. The control character 01 is valid UTF-8 and must come through unchanged.
  plan.cues[0].notes =
      "a\xff\x01"
      "b\nzweite \xc0\xaf Zeile";
  const std::string saved = writePlanYaml(plan);
  const auto back = readPlanYaml(saved);
  ASSERT_TRUE(back) << back.error().message() << "\n" << saved;
  EXPECT_EQ(back->name, "Input\xef\xbf\xbd 1");
  // The replacement also applies to map keys, not just to values.
  EXPECT_EQ(back->header.category_labels,
            (std::map<std::string, std::string>{{"k\xef\xbf\xbd", "\xef\xbf\xbd"}}));
  EXPECT_EQ(back->cues[0].notes,
            "a\xef\xbf\xbd\x01"
            "b\nzweite \xef\xbf\xbd\xef\xbf\xbd Zeile");
  EXPECT_EQ(writePlanYaml(*back), saved);
}

TEST(PlanYaml, FreeObjectsKeepTheirValueTypes) {
  Plan plan;
  plan.cues.resize(1);
  TextLink link;
  link.id = "l";
  // Holds the pairs that are easily mixed up in YAML: 5.0 next to 7, true next to "true", 7 next
  // to "7", and empty containers next to null. The big number is 2^64 - 1, which fits only an
  // unsigned 64-bit integer.
  link.input_data = FreeObject::parse(R"({
    "int": 7, "negative": -3, "big": 18446744073709551615, "float": 37.5, "whole": 5.0,
    "flag": true, "nothing": null, "text_true": "true", "text_number": "7",
    "nested": {"list": [1, "x", {"k": "v"}, [2, [3]], [], {}]}, "empty": {}
  })");
  plan.cues[0].text_links = {link};

  const Plan back = roundTrip(plan);
  ASSERT_EQ(back.cues[0].text_links.size(), 1u);
  const FreeObject& data = back.cues[0].text_links[0].input_data;
  EXPECT_EQ(data, link.input_data);
  // Equality alone would accept 5 for 5.0, so the types are checked separately.
  EXPECT_TRUE(data["whole"].is_number_float());
  EXPECT_TRUE(data["text_true"].is_string());
  EXPECT_TRUE(data["text_number"].is_string());
  EXPECT_TRUE(data["big"].is_number_unsigned());
}

TEST(PlanYaml, WritingIsStableAcrossRoundTrips) {
  const auto plan = readPlanYaml(readFixture("example.cuvelo"));
  ASSERT_TRUE(plan);
  // Extends the example with fields that the byte-for-byte test does not pin: block text, nested
  // maps, contacts, and a second cue with buttons and commands but no banner.
  Plan bigger = *plan;
  bigger.header.custom_logo = "<svg xmlns=\"http://www.w3.org/2000/svg\">\n  <rect/>\n</svg>\n";
  bigger.header.video_list_durations = {{"list", {{"0", 1500}, {"1", 2500}}}};
  bigger.header.show_overlays = {{1, true, "always", "k1"}, {2, false, "no_cue", ""}};
  bigger.header.kontakte = {{"Regie", "👤", {{"Telefon", "", "+49 …", "tel"}}}};
  bigger.cues.push_back(bigger.cues[0]);
  bigger.cues[1].banner.reset();
  TransportButton play;
  play.id = "t";
  play.command_id = "Play";
  play.input_number = 3;
  bigger.cues[1].transport_buttons = {play};
  LetVizCommand wall;
  wall.id = "l";
  wall.params = {{"Scene", "2"}};
  bigger.cues[1].letviz_commands = {wall};

  const std::string once = writePlanYaml(bigger);
  const auto read = readPlanYaml(once);
  ASSERT_TRUE(read) << read.error().message() << "\n" << once;
  EXPECT_EQ(*read, bigger);
  // Writing what was read must give the same bytes again, so that saving an unchanged plan does
  // not alter its file.
  EXPECT_EQ(writePlanYaml(*read), once);
}

// Saving hands the text over in pieces as it is made; the pieces must add up to the very text
// writePlanYaml returns whole, byte for byte, wherever they are cut: in a key, a quoted text, a
// literal block, between a dash and its first key. Every plan document of the repository, and
// one large enough for the default piece size to cut it many times.
TEST(PlanYaml, ThePiecesOfASavedPlanAddUpToItsWholeText) {
  std::vector<std::pair<std::string, Plan>> plans;
  for (const char* folder : {CUVELO_PLAN_TEST_DATA, CUVELO_FUZZ_DATA "/corpus/plan_yaml",
                             CUVELO_FUZZ_DATA "/regressions/plan_yaml"}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      // The corpus folders also hold documents that are not plans. Those that fail to read are
      // skipped, and the count below makes sure that enough are left for the test to mean
      // something.
      if (auto plan = readPlanYaml(text.str())) plans.emplace_back(entry.path().string(), *plan);
    }
  }
  ASSERT_GE(plans.size(), 10u);
  Plan large = *readPlanYaml(readFixture("every_field.cuvelo"));
  large.header.custom_logo = "<svg>\n  <rect width=\"10\"/>\n</svg>\n";
  // Runs until there are 600 cues including those of the fixture. Each copy gets its own id and a
  // text over two lines with quotes in it, so the cuts fall into varied content.
  for (int i = 0; large.cues.size() < 600; ++i) {
    CueItem cue = large.cues.front();
    cue.id = "cue_" + std::to_string(i);
    cue.notes = "Line one\nline \"two\": " + std::to_string(i);
    large.cues.push_back(cue);
  }
  plans.emplace_back("600 cues", large);

  for (const auto& [name, plan] : plans) {
    const std::string whole = writePlanYaml(plan);
    // Small sizes put cuts in the middle of keys, quotes and indentation; the larger ones, up to
    // the default, exercise the usual case.
    for (const std::size_t piece_bytes :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, kPlanYamlPiece}) {
      std::string joined;
      std::size_t pieces = 0;
      writePlanYaml(
          plan,
          [&](std::string_view piece) {
            EXPECT_FALSE(piece.empty());
            joined += piece;
            ++pieces;
            return true;
          },
          piece_bytes);
      EXPECT_EQ(joined, whole) << name << ", pieces of " << piece_bytes;
      // A text longer than two pieces must arrive in at least three, for example 15 bytes at a
      // size of 7. A writer that collected everything and handed it over once would pass the
      // comparison above but fail here.
      if (whole.size() > 2 * piece_bytes) {
        EXPECT_GT(pieces, 2u) << name;
      }
    }
  }
  ASSERT_GT(writePlanYaml(large).size(), 4 * kPlanYamlPiece) << "not cut by the default size";

  // A sink that refuses (a full disk) gets nothing more.
  std::size_t offered = 0;
  writePlanYaml(
      large,
      [&](std::string_view) {
        ++offered;
        return false;
      },
      4096);
  // The text fills several pieces of 4096 bytes, so a single call shows that the writer stopped at
  // the first false.
  EXPECT_EQ(offered, 1u);
}

}  // namespace
}  // namespace cuvelo::plan
