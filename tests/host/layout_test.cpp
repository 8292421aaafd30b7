// The layout file: the J8 panel's own layout offers every control the panel uses, and faulty
// layouts are refused with the file, the line and what was expected.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_test_support.h"
#include "model/input_error.h"
#include "model/layout.h"

namespace vrix_host {
namespace {

// Loads the J8 panel's real layout and compares its controls, images and statesheets with what is
// listed here, then parses small layouts written as JSON texts. parse_layout gets the text, a name
// that begins its error messages and the folder in which images are looked up. A panel is found by
// its id and gives access to its controls and statesheets, which the tests only read. Faults
// arrive as an input_error, whose message is compared with a table.
TEST(layout, the_j8_layout_offers_every_control_of_the_panel) {
    const layout l = load_layout(J8_LAYOUT);
    const panel_definition* panel = l.find("1");
    // Ends the test if panel 1 is absent, as everything below goes through this pointer.
    ASSERT_NE(panel, nullptr);
    const struct {
        const char* id;
        control_type type;
    } controls[] = {
        {"Sources", control_type::list},       {"Destinations", control_type::list},
        {"Take", control_type::button},        {"Undo", control_type::button},
        {"Clear", control_type::button},       {"videolevel", control_type::toggle},
        {"audiolevel", control_type::toggle},  {"NewVidTally", control_type::label},
        {"NewVidTallyNo", control_type::label}, {"NewAudTally", control_type::label},
        {"NewAudTallyNo", control_type::label}, {"VidTally", control_type::label},
        {"VidTallyNo", control_type::label},   {"AudTally", control_type::label},
        {"AudTallyNo", control_type::label},   {"VidDest", control_type::label},
        {"VidDestNo", control_type::label},    {"AudDest", control_type::label},
        {"AudDestNo", control_type::label},
    };
    for (const auto& c : controls) {
        const control_definition* found = panel->find(c.id);
        ASSERT_NE(found, nullptr) << c.id;
        EXPECT_EQ(found->type, c.type) << c.id;
    }
    // With all the listed ids found, an equal count means that the layout has no further control.
    // One added to the layout therefore needs a row above.
    EXPECT_EQ(panel->controls.size(), std::size(controls));
    EXPECT_TRUE(panel->has_image("/images/EnabledTick.png"));
    EXPECT_TRUE(panel->has_image("/images/DisabledTick.png"));
    // at() throws for an absent name, so both names are asserted first.
    ASSERT_EQ(panel->statesheets.count("QX_TakeHigh"), 1u);
    ASSERT_EQ(panel->statesheets.count("QX_TakeLow"), 1u);
    // The two looks of the flashing Take differ, so that a drawn panel shows the flash.
    const statesheet_style& high = panel->statesheets.at("QX_TakeHigh");
    const statesheet_style& low = panel->statesheets.at("QX_TakeLow");
    // Checked apart from the difference below, which would also hold if just one of the two had a
    // colour.
    EXPECT_FALSE(high.face.empty());
    EXPECT_FALSE(low.face.empty());
    EXPECT_NE(high.face, low.face);
    EXPECT_NE(high.text, low.text);
    // Each list is checked for one half of its row source: Sources for the device, Destinations
    // for the kind, which may be 0 or 1. The loop above has made sure that both controls exist.
    EXPECT_EQ(panel->find("Sources")->rows_from->device, "J8 Package Names");
    EXPECT_EQ(panel->find("Destinations")->rows_from->kind, 1);
}

TEST(layout, a_statesheet_is_a_description_or_a_look_with_colours) {
    // The image folder may be left empty because this panel lists no images.
    const layout l = parse_layout(R"({"format": "vrix_ui 1", "panels": [{"id": "1",
        "statesheets": {"Plain": "the usual look",
                        "Lit": {"look": "lit", "face": "#ff0", "text": "#102030"},
                        "Bare": {}},
        "controls": []}]})",
                                  "l.ui", "");
    // Refers into l, so the layout has to stay alive as long as sheets is used.
    const auto& sheets = l.find("1")->statesheets;
    // A plain text fills in the look and leaves both colours empty, and an empty object is
    // accepted with nothing set. Colours are kept as written: "#ff0" is not widened to six digits.
    const struct {
        const char* name;
        const char* look;
        const char* face;
        const char* text;
    } cases[] = {
        {"Plain", "the usual look", "", ""},
        {"Lit", "lit", "#ff0", "#102030"},
        {"Bare", "", "", ""},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(sheets.count(c.name), 1u) << c.name;
        const statesheet_style& s = sheets.at(c.name);
        EXPECT_EQ(s.look, c.look) << c.name;
        EXPECT_EQ(s.face, c.face) << c.name;
        EXPECT_EQ(s.text, c.text) << c.name;
    }
}

TEST(layout, faulty_layouts_name_the_line_and_what_was_expected) {
    // Image paths are looked up below this folder, so images/none.png must not be added to it.
    const std::filesystem::path images = PROBE_DATA_DIR;
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"panels\": []}", "l.ui:1: expected key \"format\" in a panel layout"},
        {"{\"format\": \"vrix_ui 2\", \"panels\": []}", "l.ui:1: expected the format \"vrix_ui 1\", found \"vrix_ui 2\""},
        {"{\"format\": \"vrix_ui 1\", \"panels\": [\n {\"id\": \"1\", \"controls\": [\n  {\"id\": \"a\", \"type\": \"slider\"}]}]}",
         "l.ui:3: expected the type of control \"a\" (list, button, toggle or label), found \"slider\""},
        {"{\"format\": \"vrix_ui 1\", \"panels\": [\n {\"id\": \"1\", \"controls\": [\n  {\"id\": \"a\", \"type\": \"label\"},\n  {\"id\": \"a\", \"type\": \"label\"}]}]}",
         "l.ui:4: control \"a\" is listed twice"},
        {"{\"format\": \"vrix_ui 1\", \"panels\": [\n {\"id\": \"1\", \"controls\": [\n  {\"id\": \"a\", \"type\": \"label\",\n   \"colour\": 1}]}]}",
         "l.ui:4: unknown key \"colour\" in a control"},
        {"{\"format\": \"vrix_ui 1\", \"panels\": [\n {\"id\": \"1\", \"controls\": [\n  {\"id\": \"a\", \"type\": \"button\",\n   \"statesheet\": \"Glow\"}]}]}",
         "l.ui:4: statesheet \"Glow\" of control \"a\" is not among the panel's statesheets"},
        {"{\"format\": \"vrix_ui 1\", \"panels\": [\n {\"id\": \"1\", \"images\": [\n \"/images/none.png\"], \"controls\": []}]}",
         "l.ui:3: image \"/images/none.png\" not found at "},
        {"{\"format\": \"vrix_ui 1\", \"panels\": [\n {\"id\": \"1\", \"images\": [\"images/on.png\"], \"controls\": []}]}",
         "l.ui:2: expected an image path beginning with '/', found \"images/on.png\""},
        {"{\"format\": \"vrix_ui 1\", \"panels\": [\n {\"id\": \"1\", \"controls\": [\n  {\"id\": \"a\", \"type\": \"label\", \"rows\": []}]}]}",
         "l.ui:3: only a list has rows; control \"a\" is a label"},
        {"{\"format\": \"vrix_ui 1\", \"panels\": [\n {\"id\": \"1\", \"controls\": [\n  {\"id\": \"a\", \"type\": \"list\", \"rows\": {\"device\": \"d\", \"kind\": 2}}]}]}",
         "l.ui:3: expected the kind of the rows (an integer 0 to 1), found 2"},
        {"{\"format\": \"vrix_ui 1\", \"panels\": [\n {\"id\": \"1\", \"controls\": [\n  {\"id\": \"a\", \"type\": \"list\", \"geometry\": [1, 2, 3]}]}]}",
         "l.ui:3: expected the geometry of control \"a\" as [x, y, width, height], found an array"},
        {"{\"format\": \"vrix_ui 1\", \"panels\": [\n {\"id\": \"1\", \"controls\": []},\n {\"id\": \"1\", \"controls\": []}]}",
         "l.ui:3: panel \"1\" is listed twice"},
        {"{\"format\": \"vrix_ui 1\", \"panels\": [\n {\"id\": \"1\", \"statesheets\": {\"Lit\":\n  {\"face\": \"red\"}}, \"controls\": []}]}",
         "l.ui:3: expected the face colour of statesheet \"Lit\" as \"#rgb\" or \"#rrggbb\", found \"red\""},
        {"{\"format\": \"vrix_ui 1\", \"panels\": [\n {\"id\": \"1\", \"statesheets\": {\"Lit\":\n  {\"text\": \"#12345g\"}}, \"controls\": []}]}",
         "l.ui:3: expected the text colour of statesheet \"Lit\" as \"#rgb\" or \"#rrggbb\", found \"#12345g\""},
        {"{\"format\": \"vrix_ui 1\", \"panels\": [\n {\"id\": \"1\", \"statesheets\": {\"Lit\":\n  {\"glow\": \"#fff\"}}, \"controls\": []}]}",
         "l.ui:3: unknown key \"glow\" in the look of statesheet \"Lit\""},
        {"{\"format\": \"vrix_ui 1\", \"panels\": [\n {\"id\": \"1\", \"statesheets\": {\"Lit\": 3}, \"controls\": []}]}",
         "l.ui:2: expected the look of statesheet \"Lit\" (a text, or {\"look\", \"face\", \"text\"}), found 3"},
    };
    for (const auto& c : cases) {
        try {
            // The result is dropped because only the exception matters; returning at all is a
            // failure, which the next line reports with the text.
            parse_layout(c.text, "l.ui", images);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const input_error& error) {
            // Comparing just the beginning lets the image row stop after "not found at ", where a
            // path that depends on the build follows.
            EXPECT_EQ(std::string(error.what()).substr(0, std::string(c.message).size()), c.message) << c.text;
        }
    }
}

}  // namespace
}  // namespace vrix_host
