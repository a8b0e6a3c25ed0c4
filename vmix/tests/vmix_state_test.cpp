// The state reader on captured and hand-made documents, the JSON of its records, and the mock
// file forms read back from disk. Network use is in vmix_state_live_test.cpp.

#include "vmix/vmix_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/file_util.h"
#include "tests/support/fakes.h"
#include "tests/support/shared_fixtures.h"
#include "vmix/mock_files.h"

namespace cuvelo::vmix {
namespace {

namespace fs = std::filesystem;
using codec::json;
using cuvelo::testing::TempDir;

// Absolute, not from __FILE__: a compiler cache may make __FILE__ relative to the build folder.
const fs::path kData = CUVELO_VMIX_TEST_DATA;
// Tests that read from here run CUVELO_NEED_SHARED_FIXTURES before the first read; those on kData
// do without it.
const fs::path kCaptured = fs::path(CUVELO_SHARED_FIXTURES) / "vmix-xml";

// An unreadable file is recorded as a failure with its path, and the caller goes on with an empty
// string, which the reader then refuses as XML.
std::string read(const fs::path& file) {
  auto text = platform::readWholeFile(file);
  EXPECT_TRUE(text) << file;
  return text.value_or("");
}

// The text after << is evaluated only when the expectation fails, so error() is not called on a
// result that holds a value. After a failure the caller gets an empty list and must check the size
// before indexing.
std::vector<VmixInput> parsed(std::string_view xml) {
  auto inputs = parseVmixInputsFromXML(xml);
  EXPECT_TRUE(inputs) << inputs.error().message();
  return inputs.value_or(std::vector<VmixInput>{});
}

// Keeps document order, so comparing the result checks order and count as well as the numbers
// themselves.
std::vector<int> numbers(const std::vector<VmixInput>& inputs) {
  std::vector<int> out;
  for (const auto& input : inputs) out.push_back(input.number);
  return out;
}

// ---- the captured documents ----

struct CapturedCase {
  // The name without extension: it finds both the XML and the oracle's JSON, and also becomes the
  // test's name.
  const char* file;
  // In document order; gaps such as 2 to 4 show that the number attribute is read and not the
  // position.
  std::vector<int> numbers;
  // 0 is what the parser gives when the element is missing or holds no whole number.
  int program;
  int preview;
};

const CapturedCase kCapturedCases[] = {
    {"vmixjsutils-v20-full", {1, 2, 4, 5, 6}, 2, 1}, {"vmixjsutils-v20-replay", {1, 2, 7, 8}, 0, 0},
    {"companionvmix-v27-allbuses", {1, 2}, 1, 2},    {"vmixrs-v27-videolist-layers", {1, 21}, 1, 1},
    {"vmixhelp-v11-example", {1, 2}, 2, 1},
};

class CapturedDocument : public ::testing::TestWithParam<CapturedCase> {
 protected:
  // Runs ahead of each parameterised case, so the folder check comes before the body's first read.
  void SetUp() override { CUVELO_NEED_SHARED_FIXTURES(kCaptured); }
};

// Every document reads, by number and not by position, and agrees with the other library's
// reading where that one succeeded.
TEST_P(CapturedDocument, ReadsEveryInputAndAgreesWithTheOracle) {
  const auto& c = GetParam();
  const std::string xml = read(kCaptured / (std::string(c.file) + ".xml"));
  const auto inputs = parsed(xml);
  EXPECT_EQ(numbers(inputs), c.numbers);
  const auto tally = parseProgramAndPreview(xml);
  EXPECT_EQ(tally.program, c.program);
  EXPECT_EQ(tally.preview, c.preview);

  const json oracle =
      json::parse(read(kCaptured / "oracle-vmix-js-utils-4.0.7" / (std::string(c.file) + ".json")));
  if (!oracle.contains("inputs")) return;  // the oracle failed on this one
  // This must stop the test on a mismatch: the loop indexes the oracle's array by i, and reading a
  // const json array past its end is undefined.
  ASSERT_EQ(oracle["inputs"].size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    const json& o = oracle["inputs"][i];
    // Adds the input's title to failures in this pass, which would otherwise not tell which input
    // differed.
    SCOPED_TRACE(inputs[i].title);
    EXPECT_EQ(inputs[i].key, o["key"]);
    EXPECT_EQ(inputs[i].number, o["number"]);
    EXPECT_EQ(inputs[i].type, o["type"]);
    EXPECT_EQ(inputs[i].title, o["title"]);
    // vMix 20's Blank inputs come without these in the oracle's reading.
    if (o.contains("state")) {
      EXPECT_EQ(inputs[i].state, o["state"]);
      EXPECT_EQ(inputs[i].position, o["position"]);
      EXPECT_EQ(inputs[i].duration, o["duration"]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, CapturedDocument, ::testing::ValuesIn(kCapturedCases),
                         [](const auto& i) {
                           std::string name = i.param.file;
                           for (char& ch : name) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, so "vmixhelp-v11-example" becomes
                             // "vmixhelp_v11_example". The cast is needed because isalnum is
                             // undefined for negative char values.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST(CapturedDocuments, KeepTheValuesOfReplayAndListInputs) {
  CUVELO_NEED_SHARED_FIXTURES(kCaptured);
  const auto replay = parsed(read(kCaptured / "vmixjsutils-v20-replay.xml"));
  // The replay document's numbers are 1, 2, 7 and 8, so index 2 below is input 7. The size has to
  // be settled before indexing.
  ASSERT_EQ(replay.size(), 4u);
  EXPECT_EQ(replay[2].title, "1080p50-vmix24 - A") << "the full title, not shortTitle";
  EXPECT_EQ(replay[2].volume, 100);
  EXPECT_TRUE(replay[2].muted);
  EXPECT_FALSE(replay[0].muted) << "no muted attribute";
  EXPECT_TRUE(replay[2].items.empty()) << "replay children are no list";

  // Meters in scientific notation and layer overlays beside a list of 8 items.
  const auto lists = parsed(read(kCaptured / "vmixrs-v27-videolist-layers.xml"));
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_TRUE(lists[0].items.empty());
  // Index 1 is input number 21 here; position in the vector and vMix number are different things.
  const VmixInput& list = lists[1];
  EXPECT_EQ(list.type, "VideoList");
  EXPECT_EQ(list.title, "Left_Top - DC CORE_Top.png");
  ASSERT_EQ(list.items.size(), 8u);
  // Compares the whole record: 1-based index, full path, the name after the last backslash, the
  // selected flag, and a duration of 0 because the XML reader does not set one.
  EXPECT_EQ(list.items[0], (VmixListItem{1,
                                         "C:\\Users\\RAGE-003\\Downloads\\TKL AudioMix\\Playoff "
                                         "Camera\\1_Top\\DC CORE_Top.png",
                                         "DC CORE_Top.png", true, 0}));
  EXPECT_EQ(list.items[7].index, 8);
  EXPECT_EQ(list.items[7].name, "ST NEXT_Top.png");
  EXPECT_FALSE(list.items[7].selected);

  const auto old = parsed(read(kCaptured / "vmixhelp-v11-example.xml"));
  ASSERT_EQ(old.size(), 2u);
  EXPECT_EQ(old[0].title, "NewsHD.xaml") << "no shortTitle in vMix 11";
  EXPECT_TRUE(old[1].muted);
}

// ---- the team's documents ----

TEST(TeamDocument, ReadsListsUnkeyedInputsAndTheVmix28Forms) {
  const std::string xml = read(kData / "vmix28_lists.xml");
  const auto inputs = parsed(xml);
  ASSERT_EQ(inputs.size(), 2u);

  // The document's first input has number 3, which is why its key below is the text "3".
  const VmixInput& clips = inputs[0];
  EXPECT_EQ(clips.key, "3") << "no key: the number stands in";
  EXPECT_EQ(clips.title, "Clips - Intro.mp4");
  EXPECT_EQ(clips.state, "Running");
  EXPECT_EQ(clips.position, 1200);
  EXPECT_EQ(clips.duration, 42000);
  EXPECT_EQ(clips.volume, 38) << "37.5 rounds half away from zero";
  EXPECT_TRUE(clips.muted);
  // The rows cover the path forms: backslashes, forward slashes in row 3, and no separator in row
  // 4, where the name is the whole text. Indexes come from counting, not from the XML.
  const std::vector<VmixListItem> expected = {
      {1, "C:\\Media\\Clips\\Opener.mp4", "Opener.mp4", false, 0},
      {2, "C:\\Media\\Clips\\Intro.mp4", "Intro.mp4", true, 0},
      {3, "/media/clips/Outro.mov", "Outro.mov", false, 0},
      {4, "Sponsor", "Sponsor", false, 0}};
  EXPECT_EQ(clips.items, expected);

  // Gathering the flags in one vector checks their count and order together with the values.
  std::vector<bool> selected;
  for (const auto& item : inputs[1].items) selected.push_back(item.selected);
  EXPECT_EQ(selected, (std::vector<bool>{true, false, false})) << "TRUE, yes, false";

  const auto tally = parseProgramAndPreview(xml);
  EXPECT_EQ(tally.program, 3);
  EXPECT_EQ(tally.preview, 5);
}

TEST(Reader, ReadsInputsBelowAnyRootAndNothingElse) {
  // Three inputs sit at different depths. Number 1 is in an inputs element directly below the root
  // and is read; 9 is one level too deep and 8 has no inputs parent, so both are passed over. The
  // root is called state to show that its name does not matter.
  const auto inputs = parsed(
      "<state><inputs><input number=\"1\" title=\"A\"/></inputs>"
      "<other><inputs><input number=\"9\"/></inputs></other>"
      "<input number=\"8\"/></state>");
  EXPECT_EQ(numbers(inputs), std::vector<int>{1});

  EXPECT_TRUE(parsed("<vmix><version>27</version></vmix>").empty()) << "no inputs is no error";
  EXPECT_TRUE(parsed("<vmix><inputs/></vmix>").empty());
  // Two ways to reach 0: preview holds text that is no number, and active is not there at all.
  const auto none = parseProgramAndPreview("<vmix><preview>x</preview></vmix>");
  EXPECT_EQ(none.preview, 0);
  EXPECT_EQ(none.program, 0);
}

TEST(Reader, RefusesTextThatIsNotACompleteDocument) {
  // An empty body, plain text, a document cut off before its end tags, and an end tag that does
  // not match. The second stands for an answer that is not XML, the third for a transfer that
  // broke off.
  for (const std::string text :
       {"", "vMix busy", "<vmix><inputs><input number=\"1\"/>", "<vmix></vmox>"}) {
    auto inputs = parseVmixInputsFromXML(text);
    // Has to be an ASSERT, since error() below may be called only on a failed result.
    ASSERT_FALSE(inputs) << text;
    EXPECT_TRUE(inputs.error().message().starts_with("XML Parse Error: "))
        << inputs.error().message();
  }
}

// The integer attributes: empty is 0, whole numbers only, except that volume may be fractional.
struct AttributeCase {
  const char* name;
  // Pasted as it stands into the input element, so it must be valid attribute syntax.
  const char* attributes;
  // No value means the read must fail. The slots are 64 bits wide so that one array can hold the
  // int fields beside the longer position and duration.
  std::optional<std::array<std::int64_t, 4>> read;  // number, position, duration, volume
};

// Some pairs show where the rules part. "3000000000" fits the 64-bit duration, while "99999999999"
// is beyond the int of number. "1E-05" is accepted for volume and rounds to 0, but "1E3" is
// refused for position. "+80" is fine, "+-5" is not.
const AttributeCase kAttributeCases[] = {
    {"all_missing", "", std::array<std::int64_t, 4>{0, 0, 0, 0}},
    {"empty", R"(number="" position="" duration="" volume="")", std::array<std::int64_t, 4>{}},
    {"whole", R"(number="7" position="-40" duration="106920" volume="+80")",
     std::array<std::int64_t, 4>{7, -40, 106920, 80}},
    {"blanks_around", "number=\" 7 \" duration=\"\n5000\"",
     std::array<std::int64_t, 4>{7, 0, 5000, 0}},
    {"long_recording", R"(number="1" duration="3000000000")",
     std::array<std::int64_t, 4>{1, 0, 3000000000, 0}},
    {"fader_fraction", R"(number="1" volume="59.96953")", std::array<std::int64_t, 4>{1, 0, 0, 60}},
    {"fader_below_half", R"(number="1" volume="0.4")", std::array<std::int64_t, 4>{1, 0, 0, 0}},
    {"fader_exponent", R"(number="1" volume="1E-05")", std::array<std::int64_t, 4>{1, 0, 0, 0}},
    {"number_fraction", R"(number="1.5")", std::nullopt},
    {"number_text", R"(number="abc")", std::nullopt},
    {"number_overflow", R"(number="99999999999")", std::nullopt},
    {"position_unit", R"(number="1" position="12ms")", std::nullopt},
    {"position_exponent", R"(number="1" position="1E3")", std::nullopt},
    {"duration_two_signs", R"(number="1" duration="+-5")", std::nullopt},
    {"volume_text", R"(number="1" volume="loud")", std::nullopt},
    {"volume_not_finite", R"(number="1" volume="NaN")", std::nullopt},
};

class ReaderAttributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(ReaderAttributes, ReadsOnlyNumbers) {
  const auto& c = GetParam();
  // Each row also gets a key and a meter value in scientific notation. The meter is no field of
  // the record, so its exponent must not make the read fail even though one in position does.
  const std::string xml = std::string("<vmix><inputs><input key=\"k\" ") + c.attributes +
                          " meterF1=\"1.229964E-05\"/></inputs></vmix>";
  auto inputs = parseVmixInputsFromXML(xml);
  // In the failing rows there is no record to compare, so the test ends after checking the
  // message's prefix.
  if (!c.read) {
    ASSERT_FALSE(inputs);
    EXPECT_TRUE(inputs.error().message().starts_with("XML Parse Error: "))
        << inputs.error().message();
    return;
  }
  ASSERT_TRUE(inputs) << inputs.error().message();
  ASSERT_EQ(inputs->size(), 1u);
  const VmixInput& input = inputs->front();
  // The order follows AttributeCase::read and not VmixInput, which has duration before position.
  // Comparing the arrays whole prints the four values together on a mismatch.
  EXPECT_EQ(
      (std::array<std::int64_t, 4>{input.number, input.position, input.duration, input.volume}),
      *c.read);
}

// These names go to GoogleTest unchanged, so a new row needs a unique one made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(All, ReaderAttributes, ::testing::ValuesIn(kAttributeCases),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- JSON of the records ----

TEST(InputJson, LeavesOutEmptyPartsAndRefusesWrongKinds) {
  // Filled in field order: 42000 is the duration, 0 the position, 80 the volume. A field inserted
  // in VmixInput would shift these values.
  VmixInput input{"k1", 3, "VideoList", "Clips", "Paused", 42000, 0, 80, true, "", {}};
  json j = encodeJson(input);
  EXPECT_FALSE(j.contains("thumbnail"));
  EXPECT_FALSE(j.contains("items"));

  input.thumbnail = "data:image/jpeg;base64,AAAA";
  // The first item keeps the default flag and duration, the second sets both, so one list shows
  // the keys left out and written.
  input.items = {{1, "C:\\a.mp4", "a.mp4", false, 0}, {2, "C:\\b.mp4", "b.mp4", true, 4000}};
  j = encodeJson(input);
  // Compares the complete object, which also proves that selected and duration are absent.
  EXPECT_EQ(j["items"][0], json::parse(R"({"index":1,"source":"C:\\a.mp4","name":"a.mp4"})"));
  EXPECT_EQ(j["items"][1]["selected"], true);
  EXPECT_EQ(j["items"][1]["duration"], 4000);
  VmixInput back;
  // Keys left out by the encoder come back as the fields' defaults, so the round trip still gives
  // an equal record.
  codec::decodeValue(j, back, "");
  EXPECT_EQ(back, input);

  std::vector<std::string> order;
  // Plain json sorts its keys by name, so field order can be seen only in the ordered form.
  const auto ordered = encodeOrderedJson(input);
  for (const auto& [key, value] : ordered.items()) order.push_back(key);
  EXPECT_EQ(order, (std::vector<std::string>{"key", "number", "type", "title", "state", "duration",
                                             "position", "volume", "muted", "thumbnail", "items"}));

  // Turns a number into text deep inside the record, to see that the error names the exact place.
  j["items"][1]["index"] = "2";
  try {
    // The start path is given as if the record were the first in a file; decoding adds
    // ".items[1].index" to it.
    codec::decodeValue(j, back, "inputs[0]");
    FAIL() << "decoded a text index";
  } catch (const codec::DecodeError& e) {
    EXPECT_EQ(e.path(), "inputs[0].items[1].index");
  }
}

// ---- mock files ----

TEST(VideoListDurations, FillOnlyWhatListItemsLack) {
  std::vector<VmixInput> inputs(4);
  // Item 3 already has a duration of 3000; the other three have 0 and may be filled.
  inputs[0] = {"abc", 7, "VideoList", "", "", 0, 0, 0, false, "", {}};
  inputs[0].items = {{1, "", "", false, 0},
                     {2, "", "", false, 0},
                     {3, "", "", false, 3000},
                     {4, "", "", false, 0}};
  // The type is in lower case and the map holds no "def", so both the case rule and the fallback
  // to the number are at work.
  inputs[1] = {"def", 8, "videolist", "", "", 0, 0, 0, false, "", {{1, "", "", false, 0}}};
  inputs[2] = {"ghi", 9, "Photos", "", "", 0, 0, 0, false, "", {{1, "", "", false, 0}}};
  inputs[3] = {"jkl", 10, "VideoList", "", "", 0, 0, 0, false, "", {{1, "", "", false, 0}}};
  // The outer key is an input's key or its number as text, the inner one the item's index as text,
  // the value milliseconds.
  applyVideoListDurations(inputs, {{"abc", {{"2", 4000}, {"3", 9000}, {"4", 0}}},
                                   {"8", {{"1", 1500}}},
                                   {"9", {{"1", 2000}}},
                                   {"10", {{"1", 2500}}},
                                   {"jkl", {}}});
  std::vector<std::int64_t> abc;
  for (const auto& item : inputs[0].items) abc.push_back(item.duration);
  // Item 1 is not in the map and stays 0, item 2 gets 4000, item 3 keeps its own 3000 instead of
  // 9000, and item 4 stays 0 because the map says 0.
  EXPECT_EQ(abc, (std::vector<std::int64_t>{0, 4000, 3000, 0}));
  EXPECT_EQ(inputs[1].items[0].duration, 1500) << "by number when the key is not in the map";
  EXPECT_EQ(inputs[2].items[0].duration, 0) << "only video lists";
  // The 2500 under "10" must not be used, since "jkl" is found first.
  EXPECT_EQ(inputs[3].items[0].duration, 0) << "the key's map wins even when empty";
}

TEST(MockFileNames, CarryTargetTimeAndThumbnailMarkAndRefuseSeparators) {
  std::tm local{};
  local.tm_year = 2025 - 1900;
  // Months count from 0, so 4 is May, the "05" in the names below.
  local.tm_mon = 4;
  local.tm_mday = 1;
  local.tm_hour = 18;
  local.tm_min = 30;
  local.tm_sec = 5;
  // Lets mktime work out whether daylight saving applies; a fixed 0 could move the time by an hour
  // in some zones.
  local.tm_isdst = -1;
  // mktime takes the fields as local time and the names show 18-30-05 again, so the expected texts
  // hold in whatever time zone the test runs.
  const auto at = std::chrono::system_clock::from_time_t(std::mktime(&local));
  EXPECT_EQ(enhancedMockFileName("ads", at, true).value(),
            "vmix_ads_mock_2025-05-01_18-30-05_with_thumbnails.json");
  EXPECT_EQ(enhancedMockFileName("main", at, false).value(),
            "vmix_main_mock_2025-05-01_18-30-05.json");
  EXPECT_EQ(rawMockFileName("main", at).value(), "vmix_main_mock_2025-05-01_18-30-05.xml");
  // The last target is built with its length, 3, because a plain literal would end at the NUL and
  // leave the harmless "a".
  for (const std::string& target :
       std::vector<std::string>{"../../x", "a\\b", std::string("a\0b", 3)}) {
    auto refused = enhancedMockFileName(target, at, false);
    ASSERT_FALSE(refused) << target;
    EXPECT_TRUE(refused.error().message().starts_with("invalid vMix target for a file name: "));
    EXPECT_FALSE(rawMockFileName(target, at));
  }
}

TEST(LoadMockFileEnhanced, TellsTheFormsApartByExtensionInAnyCase) {
  TempDir dir;
  const std::string document = read(kData / "vmix28_lists.xml");
  const auto write = [&](const std::string& name, const std::string& content) {
    const fs::path p = dir.path() / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed to the loader. Binary mode keeps line ends as written.
    std::ofstream(p, std::ios::binary) << content;
    return p.string();
  };

  const auto raw = loadMockFileEnhanced(write("state.XML", document));
  ASSERT_TRUE(raw) << raw.error().message();
  EXPECT_EQ(raw->version, "1.0");
  EXPECT_EQ(raw->vmix_type, "unknown");
  EXPECT_EQ(raw->source, "");
  // The XML carries no time of its own, so the test asks only that one is filled in.
  EXPECT_FALSE(raw->timestamp.empty());
  EXPECT_EQ(raw->program, 3);
  EXPECT_EQ(raw->preview, 5);
  // The raw form must give the same records as calling the reader on the text directly.
  EXPECT_EQ(raw->inputs, parsed(document));

  const auto enhanced = loadMockFileEnhanced(write("x.Json", R"({
      "version": "1.0", "vmixType": "main", "timestamp": "2025-05-01T18:30:00+02:00",
      "source": ":8088", "comment": "unknown keys are ignored", "preview": 2, "program": 1,
      "inputs": [{"key": "k", "number": 1, "type": "Video", "title": "a.mp4", "muted": true,
                  "thumbnail": "data:image/jpeg;base64,AAAA", "extra": 1,
                  "items": [{"index": 1, "source": "C:\\a.mp4", "name": "a.mp4",
                             "duration": 4000}]}]})"));
  ASSERT_TRUE(enhanced) << enhanced.error().message();
  EXPECT_EQ(enhanced->vmix_type, "main");
  EXPECT_EQ(enhanced->source, ":8088");
  ASSERT_EQ(enhanced->inputs.size(), 1u);
  EXPECT_EQ(enhanced->inputs[0].thumbnail, "data:image/jpeg;base64,AAAA");
  EXPECT_EQ(enhanced->inputs[0].items[0].duration, 4000);

  // Saved as it is read: the file's text again.
  auto again = encodeEnhancedMockFile(*enhanced);
  ASSERT_TRUE(again);
  // Compared as parsed JSON, so that key order and spacing play no part; the next check covers the
  // beginning of the layout as text.
  EXPECT_EQ(json::parse(*again), encodeJson(*enhanced));
  EXPECT_TRUE(again->starts_with("{\n  \"version\": \"1.0\",\n  \"vmixType\": \"main\",\n"));

  struct Broken {
    std::string name, content, message_start;
  };
  // Cut-off JSON, a field of the wrong kind with its path, a top level that is no object, and
  // unfinished XML. The prefix shows which of the two parsers refused the file.
  for (const auto& b :
       std::vector<Broken>{{"cut.json", R"({"version": "1.0", "inputs": [)", "JSON Parse Error: "},
                           {"kind.json", R"({"inputs": [{"number": "7"}]})",
                            "JSON Parse Error: inputs[0].number: expected an integer, got string"},
                           {"list.json", "[]", "JSON Parse Error: expected an object, got array"},
                           {"broken.xml", "<vmix><inputs>", "XML Parse Error: "}}) {
    auto r = loadMockFileEnhanced(write(b.name, b.content));
    ASSERT_FALSE(r) << b.name;
    EXPECT_TRUE(r.error().message().starts_with(b.message_start)) << r.error().message();
  }
  auto missing = loadMockFileEnhanced((dir.path() / "missing.json").string());
  ASSERT_FALSE(missing);
  // Looks for the system's text anywhere in the message, because what stands around it is not
  // fixed here.
  EXPECT_NE(missing.error().message().find("No such file or directory"), std::string::npos)
      << "the read error, unchanged: " << missing.error().message();
}

}  // namespace
}  // namespace cuvelo::vmix
