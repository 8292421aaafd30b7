// Start-up, host queries and shut-down of the J8 X-Y panel.
#include "j8_xy_session.h"

namespace j8_test {
namespace {

// Returns the start-up commands without the ones listed, in their original order. The comparison
// is by full text, so an entry that matches no command removes nothing and the expected list stays
// complete. Leaving out "RR 12 1 64" and "RP 12 1 64" turns twelve commands into ten.
std::vector<std::string> startupWithout(std::initializer_list<const char*> missing) {
    std::vector<std::string> commands;
    for (const std::string& command : startup) {
        bool keep = true;
        for (const char* m : missing) keep = keep && command != m;
        if (keep) commands.push_back(command);
    }
    return commands;
}

// Changes to the host's replies stand before `start`, because the panel looks its devices up while
// it is being created. Those steps expect an empty list, as they touch only the host. The path
// scenarios cut `startup` by position: entries 1 to 4 are the SD lookups and entries 6 to 11
// follow PS, with PI and PS rewritten around them. Adding or moving a start-up command shifts
// these cuts.
std::vector<scenario> startupScenarios() {
    // A device that is not found counts as number 0. Without the SDI router, source 1 still
    // resolves to "5,7", but "RN 0 0 5" gets no reply, so the name label is empty while the number
    // label shows 5. Without the package device, "RN 0 0 1" gets no reply, both halves count as 0,
    // and the labels show "Black" and "Silence".
    return {
        {"all_devices_found", {{"start", startup}}},
        {"sdi_router_not_found",
         {{"silence SD 'J8 SDI Router'", {}},
          {"start", startupWithout({"RR 12 1 64", "RP 12 1 64"})},
          // Every other use still sends its command, with device number 0.
          {"Sources index=1",
           {"RN 15 0 1", "RN 0 0 5", "RN 13 0 7", "TP 'text=' '1' 'NewVidTally'",
            "TP 'text=5' '1' 'NewVidTallyNo'", "TP 'text=Mic 7' '1' 'NewAudTally'",
            "TP 'text=7' '1' 'NewAudTallyNo'"}}}},
        {"audio_router_not_found",
         {{"silence SD 'J8 Audio Router'", {}},
          {"start", startupWithout({"RR 13 1 64", "RP 13 1 64"})}}},
        {"no_router_found",
         {{"silence SD 'J8 SDI Router'", {}},
          {"silence SD 'J8 Audio Router'", {}},
          {"start", startupWithout({"RR 12 1 64", "RP 12 1 64", "RR 13 1 64", "RP 13 1 64"})}}},
        {"package_device_not_found",
         {{"silence SD 'J8 Package XPTS'", {}},
          {"start", startup},
          {"Sources index=1",
           {"RN 0 0 1", "RN 12 0 0", "RN 13 0 0", "TP 'text=Black' '1' 'NewVidTally'",
            "TP 'text=0' '1' 'NewVidTallyNo'", "TP 'text=Silence' '1' 'NewAudTally'",
            "TP 'text=0' '1' 'NewAudTallyNo'"}}}},
        {"both_routers_one_device",
         {{"answer SD 'J8 Audio Router' => 12 0", {}},
          {"start",
           {"PI '1' '/panels/J8_xy.vrix_ui'", "SD 'J8 SDI Router'", "SD 'J8 Audio Router'",
            "SD 'J8 Package Names'", "SD 'J8 Package XPTS'", "PS '1' '/panels/J8_xy.vrix_ui'",
            "CD '1' 'Take'", "CD '1' 'Undo'", "RR 12 1 64", "RR 12 1 64", "RP 12 1 64",
            "RP 12 1 64"}}}},
        {"layout_not_answered",
         {{"silence PI '1' '/panels/J8_xy.vrix_ui'", {}},
          {"silence PS '1' '/panels/J8_xy.vrix_ui'", {}},
          {"start", startup}}},
        {"empty_path",
         {{"start path=",
           seq({{"PI '1' 'J8_xy.vrix_ui'"},
                {startup.begin() + 1, startup.begin() + 5},
                {"PS '1' 'J8_xy.vrix_ui'"},
                {startup.begin() + 6, startup.end()}})}}},
        {"null_path",
         {{"start null-path",
           seq({{"PI '1' 'J8_xy.vrix_ui'"},
                {startup.begin() + 1, startup.begin() + 5},
                {"PS '1' 'J8_xy.vrix_ui'"},
                {startup.begin() + 6, startup.end()}})}}},
        {"path_ending_in_slash",
         {{"start path=/panels/",
           seq({{"PI '1' '/panels//J8_xy.vrix_ui'"},
                {startup.begin() + 1, startup.begin() + 5},
                {"PS '1' '/panels//J8_xy.vrix_ui'"},
                {startup.begin() + 6, startup.end()}})}}},
        {"path_with_spaces_and_quotes",
         {{"start path=C:/My Panels/it's",
           seq({{"PI '1' 'C:/My Panels/it's/J8_xy.vrix_ui'"},
                {startup.begin() + 1, startup.begin() + 5},
                {"PS '1' 'C:/My Panels/it's/J8_xy.vrix_ui'"},
                {startup.begin() + 6, startup.end()}})}}},
        // Without a host nothing is sent, ever, and nothing fails.
        {"no_host",
         {{"start null-host", {}},
          {"Sources index=1", {}},
          {"Destinations index=1", {}},
          {"tick 1", {}},
          {"Take press", {}},
          {"Undo press", {}},
          {"report 12 20 5 Cam 5", {}},
          {"query return=all", {}},
          {"close", {}}}},
    };
}

// None of these scenarios begins with `start`, so the first action creates the panel and its
// start-up commands are dropped unchecked. That keeps each expected list down to what the query or
// the shut-down itself sends.
std::vector<scenario> queryAndShutdownScenarios() {
    // In the last scenario source 1 is "5,7" and destination 1 is "20,21", so the take sends RC 12
    // 5 20 for SDI and RC 13 7 21 for audio. `arm` follows only the second choice, once both a
    // source and a destination are set.
    return {
        // Every answer is empty, so the host receives no buffer and no command is sent.
        {"host_queries_are_answered_empty",
         {{"query return=all", {}},
          {"query return.x=all", {}},
          {"query return", {}},
          {"query return=", {}},
          {"query return=none", {}},
          {"query all=return", {}},
          {"query status.take=1", {}},
          {"query ", {}},
          {"query", {}},
          {"query return=all", {}}}},
        {"shutdown_sends_only_AS", {{"close", {"AS"}}}},
        {"shutdown_while_flashing_sends_only_AS",
         {{"Sources index=1", chooseSource1},
          {"Destinations index=1", seq({chooseDest1, arm})},
          {"tick 1", {low}},
          {"close", {"AS"}}}},
        {"shutdown_with_undo_armed_sends_only_AS",
         {{"Sources index=1", chooseSource1},
          {"Destinations index=1", seq({chooseDest1, arm})},
          {"Take press",
           {"ET 1", high, "CD '1' 'Take'", "RN 15 0 1", "RC 12 5 20 ',' 0", "RC 13 7 21 ',' 0",
            "TP 'text=' '1' 'VidTally'", "TP 'text=' '1' 'AudTally'",
            "TP 'select=-1' '1' 'Sources'", "TP 'select=-1' '1' 'Destinations'",
            "CE '1' 'Undo'"}},
          {"close", {"AS"}}}},
    };
}

class J8Startup : public testing::TestWithParam<scenario> {};

// The session is local to the test, so its destructor runs before the test ends and its failures
// count against this scenario.
TEST_P(J8Startup, SendsExactCommands) {
    panel_session session;
    session.run(GetParam().steps);
}

// GoogleTest calls startupScenarios() after main has begun, when `startup`, defined in another
// source file, is already initialised.
INSTANTIATE_TEST_SUITE_P(Startup, J8Startup, testing::ValuesIn(startupScenarios()),
                         scenario_name());
INSTANTIATE_TEST_SUITE_P(QueriesAndShutdown, J8Startup,
                         testing::ValuesIn(queryAndShutdownScenarios()), scenario_name());

// Each load makes an independent panel: two panels on two hosts do not see each other's state.
TEST(J8Load, EachCallMakesAnIndependentPanel) {
    // The steps are interleaved on purpose: first chooses a source, second does a whole selection,
    // then first chooses its destination. State shared between the panels would make second arm
    // too early, at its destination.
    panel_session first;
    panel_session second;
    first.run({{"start", startup}, {"Sources index=1", chooseSource1}});
    second.run({{"start", startup},
                {"Destinations index=1", chooseDest1},  // no arming: second has no source
                {"Sources index=1", seq({chooseSource1, arm})}});
    // Arming here shows that first still has its own source after second's steps.
    first.run({{"Destinations index=1", seq({chooseDest1, arm})}});
}

}  // namespace
}  // namespace j8_test
