#include "core/yaml_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "plan/plan_yaml.h"

namespace cuvelo::plan {
namespace {

using namespace core::yaml;

std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(CUVELO_PLAN_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string kindName(Node::Kind kind) {
  switch (kind) {
    case Node::Kind::kNull:
      return "null";
    case Node::Kind::kScalar:
      return "scalar";
    case Node::Kind::kSequence:
      return "sequence";
    default:
      return "mapping";
  }
}

// The block reader's tree against yaml-cpp's: same shapes, scalars, styles and positions.
void expectSameTree(const Tree& fast, const Node& a, const Tree& full, const Node& b,
                    const std::string& where) {
  ASSERT_EQ(kindName(a.kind), kindName(b.kind)) << where;
  if (a.kind == Node::Kind::kScalar) {
    EXPECT_EQ(a.scalar(), b.scalar()) << where;
    EXPECT_EQ(a.text, b.text) << where << " " << a.scalar();
    EXPECT_EQ(a.line, b.line) << where << " " << a.scalar();
    EXPECT_EQ(a.column, b.column) << where << " " << a.scalar();
  }
  auto x = a.first;
  auto y = b.first;
  int i = 0;
  for (; x != kNone && y != kNone; x = fast.at(x).next, y = full.at(y).next, ++i) {
    expectSameTree(fast, fast.at(x), full, full.at(y), where + "/" + std::to_string(i));
  }
  EXPECT_EQ(x == kNone, y == kNone) << where << ": child counts differ";
}

void expectBothReadersAgree(const std::string& document) {
  const auto fast = readBlockYaml(document);
  ASSERT_TRUE(fast) << "the block reader refused:\n" << document;
  const Tree full = readFullYaml(document);
  expectSameTree(*fast, fast->root(), full, full.root(), "root");
}

TEST(BlockYaml, ReadsTheFixturesAsYamlCppDoes) {
  expectBothReadersAgree(readFixture("example.cuvelo"));
  expectBothReadersAgree(readFixture("every_field.cuvelo"));
}

TEST(BlockYaml, ReadsWhatTheWriterWritesAsYamlCppDoes) {
  Plan plan;
  plan.name = "a: b";
  plan.description = "multi\n\nline\n";
  plan.header.termine = {
      "", "~", "true", "16:30:00", "#x", "\"q\" \\ \x01 \xe2\x80\xa8 \xc2\x85", "- x", "x\ny"};
  plan.header.custom_logo = "<svg>\n  <g/>\n</svg>";
  plan.header.category_labels = {{"5", "null"}, {"a b", "é"}};
  plan.cues.resize(1);
  VmixCommand command;
  command.vmix_input_data = FreeObject::parse(
      R"({"n": -3, "f": 1.5, "big": 18446744073709551615, "list": [[1, [2]], [], {}, {"k": "v"}],
          "empty": {}, "nothing": null, "t": "2025-12-01"})");
  plan.cues[0].vmix_commands = {command};
  expectBothReadersAgree(writePlanYaml(plan));
}

// Forms of the block subset that hand edits and other writers produce.
const char* const kHandEdits[] = {
    "# a plan\n\nname: Show   # the title\ndescription:\n\nheader:\n  sendung: 'it''s'\n",
    "name: Show\r\nheader:\r\n    termine:\r\n    - one\r\n    - 'two'\r\n",
    "cues:\n- id: a\n  pos: 1\n- id: b\n  vmix_commands:\n  -   id: c\n      name: x\n",
    "cues:\n    -\n        id: a\n    - ~\n    -\n",
    "\"name\": \"quoted key\"\n'description': x\nheader: {}\ncues: []\n",
    "header:\n    termine:\n        - - a\n          - b\n        - - - c\n",
    "name: |\n\n    first\n      more\n\n    last\n\n\ndescription: |-\n    x\n",
    "name: \"\\x41\\u00e9\\U0001F600\\L\\P\\e\\/ \\\"\"\n",
    "name: -5\ndescription: a#b\nheader:\n    von: 16:30:00\n    bis: x:y\n",
    "description: x\nname: |",  // a block that the end of the text cuts off
};

TEST(BlockYaml, ReadsHandEditedFormsAsYamlCppDoes) {
  for (const char* document : kHandEdits) expectBothReadersAgree(document);
}

// yaml-cpp 0.7 turns the escapes \N and \_ into the single bytes 0x85 and 0xA0, which are not
// UTF-8; both readers give U+0085 and U+00A0. Our writer uses \x85 and never \_.
TEST(BlockYaml, DecodesNamedEscapesAsUtf8) {
  const auto tree = readBlockYaml("name: \"\\N\\_\"\n");
  ASSERT_TRUE(tree);
  const Node& key = tree->at(tree->root().first);
  EXPECT_EQ(tree->at(key.next).scalar(), "\xc2\x85\xc2\xa0");
  expectBothReadersAgree("name: \"\\N\\_\\L\\P\\x85\\u00a0 \xc3\xa9\\N\"\n");
}

// Everything outside the subset is left to yaml-cpp, which reads it correctly.
const char* const kRefused[] = {
    "name: &n Show\ndescription: *n\n",
    "name: !!str 5\n",
    "header:\n    termine: [a, b]\n",
    "name: >\n    folded\n    text\n",
    "name: plain\n    continued\n",
    "name: \"quoted\n    continued\"\n",
    "---\nname: Show\n",
    "name: Show\n...\n",
    "name:\tShow\n",
    "? name\n: Show\n",
    "name: |+\n    kept\n\n",
    "name: |2\n      indented\n",
    "    name: Show\n",
    "name\n",
    "name: a: b\n",
    "name: Show\n  description: x\n",
    "header:\n    sendung: x\n   von: y\n",
};

TEST(BlockYaml, LeavesOtherFormsToYamlCpp) {
  for (const char* document : kRefused) {
    EXPECT_FALSE(readBlockYaml(document)) << document;
  }
  const auto plan = readPlanYaml(kRefused[0]);
  ASSERT_TRUE(plan) << plan.error().message();
  EXPECT_EQ(plan->description, "Show");
  const auto folded = readPlanYaml(kRefused[3]);
  ASSERT_TRUE(folded) << folded.error().message();
  EXPECT_EQ(folded->name, "folded text\n");
}

std::string repeated(std::string_view part, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

// Documents that are valid YAML but more than a plan can be: each is refused with its reason,
// whichever reader takes it, instead of recursing without end or filling the memory.
TEST(PlanYamlLimits, RefusesEndlessAndExplosiveDocuments) {
  // Ten levels of ten aliases: ten billion nodes once expanded.
  std::string bomb = "name: Bomb\ncues:\n- vmix_commands:\n  - vmixInputData:\n      a0: &a0 x\n";
  for (int level = 1; level < 10; ++level) {
    bomb += "      a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
    for (int i = 0; i < 10; ++i) bomb += (i ? ", *a" : "*a") + std::to_string(level - 1);
    bomb += "]\n";
  }
  const std::string big(1 << 20, 'x');
  const struct {
    std::string name;
    std::string document;
    std::string error;
  } cases[] = {
      {"alias inside its own node", "name: Self\ncues:\n    - &cue\n      - *cue\n",
       "yaml: alias at line 4 is inside the node it names"},
      {"alias inside its own mapping", "name: Self\nheader: &h {termine: *h}\n",
       "yaml: alias at line 2 is inside the node it names"},
      {"nested block sequences", "name: D\nx:\n  " + repeated("- ", 100000) + "a\ncues: []\n",
       "yaml: document nested too deeply at line 3 (at most 64 levels)"},
      {"nested block mappings",
       [] {
         std::string text = "name: D\n";
         for (int i = 0; i < 5000; ++i) text += std::string(2 * i, ' ') + "k:\n";
         return text + std::string(10000, ' ') + "v: 1\n";
       }(),
       "yaml: document nested too deeply at line 66 (at most 64 levels)"},
      {"nested flow sequences", "name: D\nx: " + repeated("[", 100000) + repeated("]", 100000),
       "yaml: document nested too deeply at line 2 (at most 64 levels)"},
      {"deep through an alias",
       "a: &deep " + repeated("[", 40) + repeated("]", 40) + "\nb: " + repeated("[", 30) + "*deep" +
           repeated("]", 30) + "\n",
       "yaml: document nested too deeply at line 2 (at most 64 levels)"},
      {"ten levels of ten aliases", bomb, "aliases expand the document too far (beyond 16 MiB)"},
      {"a large text aliased as many cue texts",
       "name: Big\nheader: {sendung: &t '" + big + "'}\ncues:\n" +
           repeated("- {beitrag: *t}\n", 2000),
       "yaml: line 2: aliases expand the document too far (beyond 17 MiB)"},
  };
  for (const auto& c : cases) {
    const auto plan = readPlanYaml(c.document);
    ASSERT_FALSE(plan) << c.name;
    EXPECT_NE(plan.error().message().find(c.error), std::string::npos)
        << c.name << ": " << plan.error().message();
  }
}

// An alias costs one node in the tree; only what the plan reads is expanded, so a bomb under a
// key the plan does not know loads, and ordinary aliases read as the nodes they name.
TEST(PlanYamlLimits, ExpandsAliasesOnlyWhereThePlanReads) {
  std::string bomb = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int level = 1; level < 10; ++level) {
    bomb += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
    for (int i = 0; i < 10; ++i) bomb += (i ? ", *a" : "*a") + std::to_string(level - 1);
    bomb += "]\n";
  }
  const Tree tree = readFullYaml("name: Bomb\nunknown:\n" + bomb);
  EXPECT_LT(tree.size(), 200u);
  const auto plan = readPlanYaml("name: Bomb\nunknown: {" + [&] {
    std::string flow;
    for (int level = 0; level < 10; ++level) {
      flow += (level ? ", a" : "a") + std::to_string(level) + ": &a" + std::to_string(level) +
              (level ? " [" + repeated("*a" + std::to_string(level - 1) + ", ", 9) + "*a" +
                           std::to_string(level - 1) + "]"
                     : " x");
    }
    return flow;
  }() + "}\ncues: [{id: a, beitrag: &t shared}, {id: b, beitrag: *t}]\n");
  ASSERT_TRUE(plan) << plan.error().message();
  ASSERT_EQ(plan->cues.size(), 2u);
  EXPECT_EQ(plan->cues[1].beitrag, "shared");
}

}  // namespace
}  // namespace cuvelo::plan
