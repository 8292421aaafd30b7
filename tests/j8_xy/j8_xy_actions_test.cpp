// Take, Undo, Clear and the level toggles.
#include "j8_xy_session.h"

namespace j8_test {
namespace {

// Holds tables of scenarios, each a list of steps that pair one input, such as a button event, a
// timer tick, a router report or a changed answer, with the exact commands it must bring, in
// order. Constants and small helpers build the command lists that recur; tallied() gives the
// common starting state and then() adds the steps under test. One parameterised test plays each
// scenario through a panel_session. The steps of a scenario share the panel's state, so what an
// earlier step armed, selected or saved decides what a later one expects.
const std::string videoOff = "TP 'pixmap=/images/DisabledTick.png' '1' 'videolevel'";
const std::string videoOn = "TP 'pixmap=/images/EnabledTick.png' '1' 'videolevel'";
const std::string audioOff = "TP 'pixmap=/images/DisabledTick.png' '1' 'audiolevel'";
const std::string audioOn = "TP 'pixmap=/images/EnabledTick.png' '1' 'audiolevel'";

// A take's commands: `head` is what comes before the package lookup ("ET 1" only while the
// flash runs), `routes` the crosspoints.
std::vector<std::string> takeOf(const std::string& package, bool flashing,
                                const std::vector<std::string>& routes) {
    // Only the timer stop depends on the flash; the picture is set back to high and Take disarmed
    // either way. The package lookup has to come before the routes, because its reply supplies the
    // source numbers. Clearing the tallies, deselecting both lists and arming Undo follow even
    // when `routes` is empty.
    return seq({flashing ? std::vector<std::string>{"ET 1", high, "CD '1' 'Take'"}
                         : std::vector<std::string>{high, "CD '1' 'Take'"},
                {"RN 15 0 " + package},
                routes,
                {"TP 'text=' '1' 'VidTally'", "TP 'text=' '1' 'AudTally'",
                 "TP 'select=-1' '1' 'Sources'", "TP 'select=-1' '1' 'Destinations'",
                 "CE '1' 'Undo'"}});
}

// Source package 1 holds video 5 and audio 7, destination package 1 holds 20 and 21. So device 12
// routes 5 to 20 and device 13 routes 7 to 21.
const std::vector<std::string> routeBoth = {"RC 12 5 20 ',' 0", "RC 13 7 21 ',' 0"};

// The routers carry 9 on video 20 and 4 on audio 21; packages 1 are chosen and Take flashes.
std::vector<step> tallied() {
    // The reports come first and send nothing, as no destination is chosen yet, but the panel
    // remembers them. Choosing the destination then looks up the names of sources 9 and 4 for the
    // tallies, and these are the sources a later Undo goes back to. With both packages chosen, the
    // last step ends by arming Take, which is why takes right after this state expect the timer
    // stop.
    return {
        {"report 12 20 9 CAM NINE", {}},
        {"report 13 21 4 MIC FOUR", {}},
        {"Sources index=1", chooseSource1},
        {"Destinations index=1",
         seq({{"RN 15 1 1", "RN 12 0 9", "TP 'text=Cam 9' '1' 'VidTally'",
               "TP 'text=9' '1' 'VidTallyNo'", "RN 13 0 4", "TP 'text=Mic 4' '1' 'AudTally'",
               "TP 'text=4' '1' 'AudTallyNo'", "RN 13 1 21", "TP 'text=21' '1' 'AudDestNo'",
               "TP 'text=Spk 21' '1' 'AudDest'", "RN 12 1 20", "TP 'text=Mon 20' '1' 'VidDest'",
               "TP 'text=20' '1' 'VidDestNo'"},
              arm})},
    };
}

std::vector<step> then(std::vector<step> first, const std::vector<step>& more) {
    // `first` is taken by value, so the steps are added to a copy and a caller's own list stays as
    // it was.
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// Routes the reported sources 9 and 4 back to destinations 20 and 21, where the take had put 5 and
// 7. Undo is disarmed before the routes go out.
const std::vector<std::string> undoBoth = {"CD '1' 'Undo'", "RC 12 9 20 ',' 0",
                                           "RC 13 4 21 ',' 0"};

// Whether a take expects "ET 1" follows from the steps before it. The flash lasts ten ticks, low
// and high in turn: the tenth sets high, stops the timer and disarms Take by itself. A Take press
// after that still routes, but with flashing false. The same holds for the second of two takes,
// because the first has already stopped the timer.
std::vector<scenario> takeScenarios() {
    // The level cases drop one RC line each, and everything else a take sends stays. Source
    // package 2 has no video and audio 8, so only 8 to 21 is routed. When the answers change
    // before the take, the new sources 6 and 8 go to the old destinations 20 and 21, not to 30 and
    // 31. An unanswered package lookup gives no routes, yet the tallies are cleared and Undo is
    // armed all the same.
    return {
        {"take_while_flashing_routes_both_levels",
         then(tallied(), {{"tick 1", {low}}, {"Take press", takeOf("1", true, routeBoth)}})},
        {"take_after_lapse_sends_no_timer_stop",
         then(tallied(),
              {{"tick 1", {low}}, {"tick 1", {high}}, {"tick 1", {low}}, {"tick 1", {high}},
               {"tick 1", {low}}, {"tick 1", {high}}, {"tick 1", {low}}, {"tick 1", {high}},
               {"tick 1", {low}}, {"tick 1", {high, "ET 1", "CD '1' 'Take'"}},
               {"Take press", takeOf("1", false, routeBoth)}})},
        {"take_with_video_level_off_routes_audio_only",
         then(tallied(), {{"videolevel press", {videoOff}},
                          {"Take press", takeOf("1", true, {"RC 13 7 21 ',' 0"})}})},
        {"take_with_audio_level_off_routes_video_only",
         then(tallied(), {{"audiolevel press", {audioOff}},
                          {"Take press", takeOf("1", true, {"RC 12 5 20 ',' 0"})}})},
        {"take_with_both_levels_off_routes_nothing",
         then(tallied(), {{"videolevel press", {videoOff}},
                          {"audiolevel press", {audioOff}},
                          {"Take press", takeOf("1", true, {})}})},
        // A number 0 on either side of a level leaves that level alone.
        {"take_of_a_source_package_without_video",
         then(tallied(),
              {{"Sources index=2",
                seq({{"RN 15 0 2", "RN 12 0 0", "RN 13 0 8", "TP 'text=Black' '1' 'NewVidTally'",
                      "TP 'text=0' '1' 'NewVidTallyNo'", "TP 'text=Mic 8' '1' 'NewAudTally'",
                      "TP 'text=8' '1' 'NewAudTallyNo'"},
                     rearm})},
               {"Take press", takeOf("2", true, {"RC 13 8 21 ',' 0"})}})},
        {"take_onto_a_destination_package_of_none",
         {{"Sources index=1", chooseSource1},
          {"Destinations index=3",
           seq({{"RN 15 1 3", "RN 12 0 0", "TP 'text=Black' '1' 'VidTally'",
                 "TP 'text=0' '1' 'VidTallyNo'", "RN 13 0 0", "TP 'text=Silence' '1' 'AudTally'",
                 "TP 'text=0' '1' 'AudTallyNo'", "RN 13 1 0", "TP 'text=0' '1' 'AudDestNo'",
                 "TP 'text=' '1' 'AudDest'", "RN 12 1 0", "TP 'text=' '1' 'VidDest'",
                 "TP 'text=0' '1' 'VidDestNo'"},
                arm})},
          {"Take press", takeOf("1", true, {})}}},
        // The source package is looked up again at the take; the destination package is not.
        {"take_uses_the_source_package_entry_of_its_own_time",
         then(tallied(), {{"answer RN 15 0 1 => 6,8", {}},
                          {"answer RN 15 1 1 => 30,31", {}},
                          {"Take press", takeOf("1", true, {"RC 12 6 20 ',' 0",
                                                            "RC 13 8 21 ',' 0"})}})},
        {"take_without_package_reply_routes_nothing",
         then(tallied(), {{"silence RN 15 0 1", {}}, {"Take press", takeOf("1", true, {})}})},
        // The selection and the armed button survive the take: a new choice re-arms at once.
        {"take_keeps_the_selection",
         then(tallied(),
              {{"Take press", takeOf("1", true, routeBoth)},
               {"Destinations index=2", seq({{"CD '1' 'Undo'"}, chooseDest2, rearm})}})},
        {"take_twice_takes_again",
         then(tallied(), {{"Take press", takeOf("1", true, routeBoth)},
                          {"Take press", takeOf("1", false, routeBoth)}})},
        // The take does not touch the tables: the reports do.
        {"tallies_follow_the_reports_after_a_take",
         then(tallied(),
              {{"Take press", takeOf("1", true, routeBoth)},
               {"report 12 20 5 CAM FIVE", {"TP 'text=CAM FIVE' '1' 'VidTally'"}},
               {"report 13 21 7 MIC SEVEN", {"TP 'text=MIC SEVEN' '1' 'AudTally'"}}})},
    };
}

// An Undo press sends its own disarm command each time, armed or not, whereas other events send it
// only while Undo is armed. That is why the second Sources press expects nothing, but the second
// Undo press expects the whole list again. A Destinations press, unlike an index event, leaves
// Undo armed.
std::vector<scenario> undoScenarios() {
    // What Undo can route back comes from the reports known at the take. Without reports nothing
    // was saved, so only the disarm command is left. The take saves both levels even when one is
    // switched off: with video off it routes audio alone, yet after video is on again Undo still
    // sends 9 to 20. Later reports of 5 and 7 and a Clear do not change the record, so Undo goes
    // back to 9 and 4.
    return {
        {"undo_routes_back_what_the_take_replaced",
         then(tallied(), {{"Take press", takeOf("1", true, routeBoth)},
                          {"Undo press", undoBoth},
                          // Not armed any more: it still routes the saved record again.
                          {"Undo press", undoBoth}})},
        {"undo_before_any_take_routes_nothing", {{"Undo press", {"CD '1' 'Undo'"}}}},
        {"undo_onto_destinations_without_tally_routes_nothing",
         {{"Sources index=1", chooseSource1},
          {"Destinations index=1", seq({chooseDest1, arm})},
          {"Take press", takeOf("1", true, routeBoth)},
          {"Undo press", {"CD '1' 'Undo'"}}}},
        // The level flags of the Undo decide, not those of the take.
        {"undo_after_audio_level_switched_off",
         then(tallied(), {{"Take press", takeOf("1", true, routeBoth)},
                          {"audiolevel press", {"CD '1' 'Undo'", audioOff}},
                          {"Undo press", {"CD '1' 'Undo'", "RC 12 9 20 ',' 0"}}})},
        {"undo_restores_video_saved_while_video_was_off",
         then(tallied(), {{"videolevel press", {videoOff}},
                          {"Take press", takeOf("1", true, {"RC 13 7 21 ',' 0"})},
                          {"videolevel press", {"CD '1' 'Undo'", videoOn}},
                          {"Undo press", undoBoth}})},
        {"undo_keeps_the_record_until_the_next_take",
         then(tallied(),
              {{"Take press", takeOf("1", true, routeBoth)},
               {"report 12 20 5 CAM FIVE", {"TP 'text=CAM FIVE' '1' 'VidTally'"}},
               {"report 13 21 7 MIC SEVEN", {"TP 'text=MIC SEVEN' '1' 'AudTally'"}},
               {"Clear press",
                {"CD '1' 'Undo'", high, "CD '1' 'Take'", "TP 'select=-1' '1' 'Sources'",
                 "TP 'select=-1' '1' 'Destinations'", "TP 'text=' '1' 'VidTally'",
                 "TP 'text=' '1' 'AudTally'"}},
               {"Undo press", undoBoth}})},
        {"every_sources_event_disarms_undo",
         then(tallied(), {{"Take press", takeOf("1", true, routeBoth)},
                          {"Sources press", {"CD '1' 'Undo'"}},
                          {"Sources press", {}}})},
        {"source_selection_with_undo_armed",
         then(tallied(), {{"Take press", takeOf("1", true, routeBoth)},
                          {"Sources index=1", seq({{"CD '1' 'Undo'"}, chooseSource1, rearm})}})},
        {"source_deselection_with_undo_armed",
         then(tallied(), {{"Take press", takeOf("1", true, routeBoth)},
                          {"Sources index=-1", {"CD '1' 'Undo'", high, "CD '1' 'Take'"}}})},
        {"destination_events_other_than_index_keep_undo",
         then(tallied(), {{"Take press", takeOf("1", true, routeBoth)},
                          {"Destinations press", {}},
                          {"Destinations index=-1",
                           seq({{"CD '1' 'Undo'"}, emptyAll, {high, "CD '1' 'Take'"}})}})},
    };
}

// Clear undoes only what is in force, in a fixed order: the Undo button, the flash timer, the Take
// button, then the lists that have a selection. The two tallies are blanked every time, so a
// second Clear sends just those two commands.
std::vector<scenario> clearAndLevelScenarios() {
    // After a take the script still counts both lists as selected and Take as armed, so Clear
    // sends those commands too, but no "ET 1", as the take has stopped the timer. Both levels
    // start switched on, so the first toggle shows the disabled picture. A level button toggles on
    // whatever event it gets: press, index=3 and an event without a command all switch it.
    return {
        {"clear_with_nothing_selected",
         {{"Clear press", {"TP 'text=' '1' 'VidTally'", "TP 'text=' '1' 'AudTally'"}}}},
        {"clear_with_a_source_only",
         {{"Sources index=1", chooseSource1},
          {"Clear press",
           {"TP 'select=-1' '1' 'Sources'", "TP 'text=' '1' 'VidTally'",
            "TP 'text=' '1' 'AudTally'"}},
          {"Clear press", {"TP 'text=' '1' 'VidTally'", "TP 'text=' '1' 'AudTally'"}}}},
        {"clear_while_flashing",
         then(tallied(),
              {{"tick 1", {low}},
               {"Clear press",
                {"ET 1", high, "CD '1' 'Take'", "TP 'select=-1' '1' 'Sources'",
                 "TP 'select=-1' '1' 'Destinations'", "TP 'text=' '1' 'VidTally'",
                 "TP 'text=' '1' 'AudTally'"}},
               // Both lists are free again: one choice arms nothing.
               {"Sources index=1", chooseSource1}})},
        {"clear_with_everything_armed",
         then(tallied(),
              {{"Take press", takeOf("1", true, routeBoth)},
               {"Clear press",
                {"CD '1' 'Undo'", high, "CD '1' 'Take'", "TP 'select=-1' '1' 'Sources'",
                 "TP 'select=-1' '1' 'Destinations'", "TP 'text=' '1' 'VidTally'",
                 "TP 'text=' '1' 'AudTally'"}},
               {"Clear press", {"TP 'text=' '1' 'VidTally'", "TP 'text=' '1' 'AudTally'"}}})},
        // Clear keeps the package numbers: a take right after routes them all the same.
        {"take_after_clear_uses_the_last_packages",
         then(tallied(),
              {{"Clear press",
                {"ET 1", high, "CD '1' 'Take'", "TP 'select=-1' '1' 'Sources'",
                 "TP 'select=-1' '1' 'Destinations'", "TP 'text=' '1' 'VidTally'",
                 "TP 'text=' '1' 'AudTally'"}},
               {"Take press", takeOf("1", false, routeBoth)}})},
        {"level_toggles_twice",
         {{"videolevel press", {videoOff}},
          {"videolevel press", {videoOn}},
          {"audiolevel press", {audioOff}},
          {"audiolevel index=3", {audioOn}},
          {"videolevel", {videoOff}}}},
        {"level_toggle_with_undo_armed_disarms_first",
         then(tallied(), {{"Take press", takeOf("1", true, routeBoth)},
                          {"videolevel press", {"CD '1' 'Undo'", videoOff}},
                          {"videolevel press", {videoOn}}})},
    };
}

class J8Actions : public testing::TestWithParam<scenario> {};

TEST_P(J8Actions, SendsExactCommands) {
    // A session for each scenario keeps selections, level flags and the saved Undo record from
    // leaking into the next one.
    panel_session session;
    session.run(GetParam().steps);
}

// ValuesIn copies the scenarios, so passing a temporary vector is fine. The last argument makes
// the test names, which GoogleTest requires to be unique within a group and to hold only letters,
// digits and underscores; a new scenario's name has to keep to that.
INSTANTIATE_TEST_SUITE_P(Take, J8Actions, testing::ValuesIn(takeScenarios()), scenario_name());
INSTANTIATE_TEST_SUITE_P(Undo, J8Actions, testing::ValuesIn(undoScenarios()), scenario_name());
INSTANTIATE_TEST_SUITE_P(ClearAndLevels, J8Actions, testing::ValuesIn(clearAndLevelScenarios()),
                         scenario_name());

}  // namespace
}  // namespace j8_test
