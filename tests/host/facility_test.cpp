// The facility file: the bundled default facility, and faulty files refused with the file,
// the line and what was expected.
#include <gtest/gtest.h>

#include <string>

#include "model/facility.h"
#include "model/input_error.h"

namespace vrix_host {
namespace {

// Checks how a facility is read, routed and refused, once from the bundled file and otherwise from
// short JSON texts written in the tests. Those texts go to parse_facility with the made-up name
// f.json, which begins the error messages, so they need no file on disk. Each test that needs a
// facility builds its own, so a route made in one test is not seen by another.
TEST(facility, the_default_facility_has_what_the_j8_panel_looks_up) {
    const facility f = load_facility(J8_DEFAULT_FACILITY);
    for (const char* name : {"J8 SDI Router", "J8 Audio Router", "J8 Package Names", "J8 Package XPTS"}) {
        // ASSERT leaves the test at the first missing device, because the lines below dereference
        // what find returns for these names.
        ASSERT_NE(f.find(std::string(name)), nullptr) << name;
    }
    for (const char* name : {"J8 SDI Router", "J8 Audio Router"}) {
        const device& router = *f.find(std::string(name));
        EXPECT_EQ(router.type, device_type::router);
        EXPECT_EQ(router.sources.size(), 64u);
        EXPECT_EQ(router.destinations.size(), 64u);
    }
    const device& names = *f.find(std::string("J8 Package Names"));
    const device& xpts = *f.find(std::string("J8 Package XPTS"));
    // Names and crosspoints must be equally long on either side, so a package added to one device
    // needs its counterpart in the other.
    EXPECT_EQ(names.sources.size(), xpts.sources.size());
    EXPECT_EQ(names.destinations.size(), xpts.destinations.size());
    // Packages with a level of none, on both sides.
    bool video_none = false, audio_none = false, dest_none = false;
    for (const std::string& e : xpts.sources) {
        // rfind with position 0 can match only at the start, so this asks whether the video part
        // is a dash. "-,3" sets video_none, "4,-" sets audio_none and "-,-" sets both.
        video_none = video_none || e.rfind("-,", 0) == 0;
        audio_none = audio_none || e.find(",-") != std::string::npos;
    }
    for (const std::string& e : xpts.destinations) dest_none = dest_none || e.find('-') != std::string::npos;
    EXPECT_TRUE(video_none && audio_none && dest_none);
}

TEST(facility, routes_and_reads_crosspoints) {
    // In crosspoints the key is a destination and the value its source, both counted from 1:
    // destination 1 starts on source 2.
    facility f = parse_facility(R"({"devices": [{"name": "R", "number": 3, "type": "router",
        "sources": ["a", "b"], "destinations": ["x"], "crosspoints": {"1": 2}}]})", "f.json");
    EXPECT_EQ(f.crosspoint(3, 1), 2);
    // The order is device, source, destination, whereas crosspoint takes the device and the
    // destination.
    EXPECT_TRUE(f.route(3, 1, 1));
    EXPECT_EQ(f.crosspoint(3, 1), 1);
    // Each refusal has one number that does not exist: source 3 of two, destination 2 of one, and
    // device 4. The last check shows that they left destination 1 on source 1.
    EXPECT_FALSE(f.route(3, 3, 1));
    EXPECT_FALSE(f.route(3, 1, 2));
    EXPECT_FALSE(f.route(4, 1, 1));
    EXPECT_EQ(f.crosspoint(3, 1), 1);
}

TEST(facility, package_entries) {
    // A part is a run of digits, leading zeros included, or a lone dash. So "12,064" passes, while
    // "-1,2" fails because a dash cannot precede a digit.
    for (const char* good : {"1,2", "-,3", "4,-", "-,-", "12,064"}) EXPECT_TRUE(is_package_entry(good)) << good;
    for (const char* bad : {"", "1", "1,", ",1", "1,2,3", "a,1", "1 ,2", "-1,2", "1;2"}) {
        EXPECT_FALSE(is_package_entry(bad)) << bad;
    }
}

TEST(facility, faulty_files_name_the_line_and_what_was_expected) {
    // The expected line follows from the line ends in the text: in the second row two of them
    // precede the stray comma, hence f.json:3. A faulty entry is reported on its own line, not
    // where its device begins.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "f.json:1: invalid JSON: syntax error while parsing value"},
        {"{\n  \"devices\": [\n    {\"name\": \"a\",}\n  ]\n}", "f.json:3: invalid JSON"},
        {"[]", "f.json:1: expected a facility (an object), found an array"},
        {"{\n}", "f.json:1: expected key \"devices\" in a facility"},
        {"{\"devices\": [],\n \"colour\": 1}", "f.json:2: unknown key \"colour\" in a facility (known keys: devices, description)"},
        {"{\"devices\": [\n {\"name\": \"a\", \"number\": 0, \"type\": \"other\"}]}",
         "f.json:2: expected the number of device \"a\" (an integer 1 to 2147483647), found 0"},
        {"{\"devices\": [\n {\"name\": \"a\", \"number\": 1,\n  \"type\": \"mixer\"}]}",
         "f.json:3: expected the type of device \"a\" (router, package_names, package_xpts or other), found \"mixer\""},
        {"{\"devices\": [\n {\"name\": \"a\", \"number\": 1, \"type\": \"other\"},\n {\"name\": \"a\", \"number\": 2, \"type\": \"other\"}]}",
         "f.json:3: device \"a\" is listed twice"},
        {"{\"devices\": [\n {\"name\": \"a\", \"number\": 1, \"type\": \"other\"},\n {\"name\": \"b\", \"number\": 1, \"type\": \"other\"}]}",
         "f.json:3: device number 1 of \"b\" is already taken by another device"},
        {"{\"devices\": [{\"name\": \"p\", \"number\": 1, \"type\": \"package_xpts\",\n \"sources\": [\"1,2\",\n \"1;2\"], \"destinations\": []}]}",
         "f.json:3: expected a package crosspoint entry \"video,audio\" (each part a number or \"-\"), found \"1;2\""},
        {"{\"devices\": [{\"name\": \"r\", \"number\": 1, \"type\": \"router\", \"sources\": [\"s\"],\n \"destinations\": [\"d\"],\n \"crosspoints\": {\"2\": 1}}]}",
         "f.json:3: expected a destination number 1 to 1 as key in the crosspoints of device \"r\", found \"2\""},
        {"{\"devices\": [{\"name\": \"r\", \"number\": 1, \"type\": \"router\", \"sources\": [\"s\"],\n \"destinations\": [\"d\"],\n \"crosspoints\": {\"1\": 5}}]}",
         "f.json:3: expected the source on destination 1 of device \"r\" (an integer 0 to 1), found 5"},
        {"{\"devices\": [{\"name\": \"r\", \"number\": 1, \"type\": \"router\",\n \"sources\": [\"s\", 7], \"destinations\": []}]}",
         "f.json:2: expected each item of the sources of device \"r\" (a string), found 7"},
        {"{\"devices\": [{\"name\": \"r\", \"number\": 1, \"type\": \"other\",\n \"sources\": []}]}",
         "f.json:2: a device of type other has no \"sources\""},
        {"{\"devices\": [{\"name\": \"r\",\n \"name\": \"s\"}]}", "f.json:2: key \"name\" is given twice in one object"},
    };
    for (const auto& c : cases) {
        try {
            parse_facility(c.text, "f.json");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const input_error& error) {
            // Only as much of the message as the row gives is compared, so a row may stop early,
            // as "f.json:3: invalid JSON" does before the details. A message shorter than its row
            // still fails.
            EXPECT_EQ(std::string(error.what()).substr(0, std::string(c.message).size()), c.message) << c.text;
        }
    }
}

TEST(facility, a_missing_file_is_named) {
    try {
        load_facility("/no/such/facility.json");
        ADD_FAILURE();
    } catch (const input_error& error) {
        EXPECT_STREQ(error.what(), "/no/such/facility.json: cannot open the file");
    }
}

}  // namespace
}  // namespace vrix_host
