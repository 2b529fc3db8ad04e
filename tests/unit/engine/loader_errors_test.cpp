// Broken content: every problem is reported as file:line (the line of the offending key or value), the
// rest of the file still loads, and validation collects every error without waking anything.
#include "tests/unit/engine/loader_fixture.h"

#include <fstream>

namespace reflect {
namespace {

struct BrokenCase {
    const char* file;            // under tests/data/engine/broken
    int line;                    // where the error points; 0 = the template file reports it (see where)
    const char* message;         // a part of the message
    const char* where = nullptr; // the file named, when not the fixture itself
};

class LoaderErrorsTest : public LoaderTest {};

TEST_F(LoaderErrorsTest, EachProblemNamesFileAndLine) {
    // bad_set.json appears three times because it holds three faults on different lines. Each case
    // looks for its own, which also shows that the first error does not hide the later ones.
    const BrokenCase cases[] = {
        {"unknown_type.json", 4, "unknown component type 'Nope'"},
        {"unknown_field.json", 5, "unknown field 'Count' on Probe"},
        {"bad_type.json", 5, "Probe.speed: expected a number, got a string"},
        {"bad_enum.json", 2, "Probe.motion: Motion has no member 'FOLOWER'"},
        {"bad_layer.json", 2, "layer 32 is out of range 0-31"},
        {"bad_list_item.json", 3, "Probe.numbers: item 1: expected a whole number"},
        {"unresolved_ref.json", 3, "unresolved ref '../Missing': no object at '../Missing' from 'A'"},
        {"wrong_component_ref.json", 2, "unresolved ref 'B': 'B' has no Probe"},
        {"missing_template.json", 3, "unknown template 'enemies/ghost'"},
        {"missing_asset.json", 2, "Probe.sound: missing asset 'audio:boom'"},
        {"syntax.json", 2, ""},
        {"duplicate_name.json", 3, "duplicate name 'X' under 'A'"},
        {"bad_set.json", 2, "set 'Gun/Nozzle#Marker': template 'enemies/patrol' has no object 'Gun/Nozzle'"},
        {"bad_set.json", 3, "set '#Marker': 'E' has no Marker"},
        {"bad_set.json", 4, "unknown field 'cuont' on Probe"},
        {"template_loop.json", 1, "template 'loops/self' uses itself", "self.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh engine for each case keeps the log empty at the start. With a shared one, the
        // log check below could be met by an error from an earlier case.
        engine::Engine fresh;
        fresh.log().setEcho(false);
        engine::templateLibrary(fresh).setContentRoot(contentDir());
        engine::Scene& s = fresh.createScene("Broken");
        std::filesystem::path file = dataDir() / "broken" / c.file;
        engine::LoadResult r = engine::loadSceneFile(fresh, s, file, {});
        std::string prefix =
            (c.where ? std::string(c.where) : file.string()) + ":" + std::to_string(c.line) + ": ";
        bool found = false;
        for (const auto& e : r.errors) {
            std::size_t at = e.find(prefix);
            // A full path must open the message. When the case names just a file, the folder comes
            // first, so the prefix may sit further in. If it is absent, the test on the next line
            // stops before searching from an invalid position.
            bool prefixOk = c.where ? at != std::string::npos : at == 0;
            if (prefixOk && e.find(c.message, at) != std::string::npos) found = true;
        }
        EXPECT_TRUE(found) << "wanted " << prefix << c.message << "\ngot:\n"
                           << ::testing::PrintToString(r.errors);
        EXPECT_TRUE(fresh.log().contains(prefix, engine::LogLevel::Error)) << "errors go to the log too";
    }
}

TEST_F(LoaderErrorsTest, AFileWithErrorsStillLoadsWhatIsRight) {
    engine::LoadResult r = load(dataDir() / "broken" / "unknown_type.json");
    ASSERT_EQ(r.errors.size(), 1u);
    Probe* p = get<Probe>("A");
    ASSERT_NE(p, nullptr) << "the good component after the unknown one";
    EXPECT_EQ(p->count, 2);
    EXPECT_NE(find("B"), nullptr);
    // The unknown component must not keep the object it belongs to from waking.
    EXPECT_EQ(journal().front(), "awake A") << "and it wakes as usual";

    load(dataDir() / "broken" / "missing_template.json");
    EXPECT_NE(find("Holder/G"), nullptr) << "a missing template leaves an empty object, so paths still fit";

    load(dataDir() / "broken" / "bad_type.json");
    // the second A of this engine, from bad_type.json
    std::vector<Probe*> all;
    // This engine has now loaded three files, so several Probes exist. The check takes the last
    // one found, which relies on the search returning objects in the order they were created.
    engine.findObjectsOfType(all);
    EXPECT_EQ(all.back()->speed, 0.0f) << "a bad value leaves the field at its default";
}

TEST_F(LoaderErrorsTest, ValidationReturnsEveryErrorInOrderAndWakesNothing) {
    std::filesystem::path file = dataDir() / "broken" / "multi.json";
    std::vector<std::string> errors = engine::validateFile(file, contentDir());
    std::string f = file.string();
    std::vector<std::string> expected = {
        f + ":2: layer -1 is out of range 0-31",
        f + ":3: unknown component type 'Nope'",
        f + ":4: Probe.count: expected a whole number, got a string",
        f + ":5: unknown template 'enemies/ghost'",
        f + ":6: duplicate root name 'A'",
        f + ":4: unresolved ref 'Nowhere': no object at 'Nowhere'",
    };
    ASSERT_EQ(errors.size(), expected.size()) << ::testing::PrintToString(errors);
    // rfind with start 0 can match at the very beginning alone, so this asks whether the error
    // starts with the expected text. The size check above keeps the index within the list.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(errors[i].rfind(expected[i], 0), 0u) << errors[i];
    EXPECT_TRUE(journal().empty()) << ::testing::PrintToString(journal());
}

TEST_F(LoaderErrorsTest, ValidationBuildsLazyChildrenToo) {
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "lazy_levels.json";
    // The stream is a temporary that is destroyed at the end of the statement. That writes out and
    // closes the file before validation opens it.
    std::ofstream(file) << R"([ { "name": "Levels", "lazyChildren": true, "children": [
  { "name": "Level1", "active": false, "components": [ { "type": "Nope" } ] } ] } ])";
    // Level1 is inactive under a lazy parent, so a plain load would leave it unbuilt and say
    // nothing about Nope until it was switched on. Validation has to build it to find the error.
    std::vector<std::string> errors = engine::validateFile(file, contentDir());
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind(file.string() + ":2: unknown component type 'Nope'", 0), 0u) << errors[0];
    std::filesystem::remove(file);
}

TEST_F(LoaderErrorsTest, ValidationAcceptsGoodScenesAndSingleObjectTemplates) {
    for (const char* name :
         {"scenes/Boot.json", "scenes/Menu.json", "scenes/Level.json", "templates/enemies/patrol.json",
          "templates/enemies/squad.json", "levels/level01.json"}) {
        SCOPED_TRACE(name);
        // The list mixes scenes with files that hold a single template object, and validation
        // takes both. Comparing with an empty list, not just its size, prints the errors if there
        // are some.
        EXPECT_EQ(engine::validateFile(contentDir() / name, contentDir()), std::vector<std::string>{});
    }
    EXPECT_TRUE(journal().empty());
    // A file that cannot be read comes back as one ordinary error in the list, so callers need no
    // separate check.
    auto missing = engine::validateFile(dataDir() / "no_such_file.json", contentDir());
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].find("cannot read the file"), std::string::npos);
}

TEST_F(LoaderErrorsTest, ContentThatIsNotASceneIsRefused) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"42", "a scene is a list of objects"},
        {R"({ "objects": 3 })", "a scene is a list of objects"},
        {"[ 3 ]", "object: expected an object, got an integer"},
        {R"([ { "components": [] } ])", "object without a name"},
        {R"([ { "name": "" } ])", "name must be a non-empty string"},
        {R"([ { "name": "A/B" } ])", "must not contain '/' or '#'"},
        {R"([ { "name": "A", "colour": 1 } ])", "unknown key 'colour' on object 'A'"},
        {R"([ { "name": "A", "components": {} } ])", "components: expected a list"},
        {R"([ { "name": "A", "components": [ { "count": 1 } ] } ])", "component without a \"type\""},
        {R"([ { "name": "A", "children": 1 } ])", "children: expected a list"},
        {R"([ { "name": "A", "active": "yes" } ])", "active: expected true or false"},
        {R"([ { "name": "A", "position": [1, 2] } ])", "position: expected [x, y, z], got 2 items"},
        {R"([ { "name": "A", "rotation": "up" } ])", "rotation: expected Euler degrees"},
        {R"([ { "use": "enemies/patrol" } ])", "use: expected \"template:name\""},
        {R"([ { "use": "template:../secrets" } ])", "unknown template '../secrets'"},
        {R"([ { "use": "template:enemies/patrol", "set": { "Gun": {} } } ])",
         "set key 'Gun' needs #ComponentType"},
        {R"([ { "use": "template:enemies/patrol", "set": { "#Nope": {} } } ])",
         "unknown component type 'Nope'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // All the texts load into the same scene, so what an earlier one managed to create is
        // still there.
        engine::LoadResult r = engine::loadSceneText(engine, scene, c.text, "inline.json");
        ASSERT_FALSE(r.errors.empty());
        // Just the first error is checked, so the real cause has to be reported before whatever
        // follows from it.
        EXPECT_EQ(r.errors[0].rfind("inline.json:1: ", 0), 0u) << r.errors[0];
        EXPECT_NE(r.errors[0].find(c.message), std::string::npos) << r.errors[0];
    }
}

} // namespace
} // namespace reflect
