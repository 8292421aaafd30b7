// Package selection in both lists, the tally labels and the router reports.
#include "j8_xy_session.h"

namespace j8_test {
namespace {

// "Destinations index=1" once the routers have reported 5 on video 20 and 7 on audio 21.
const std::vector<std::string> chooseDest1Tallied = {
    "RN 15 1 1",
    "RN 12 0 5",
    "TP 'text=Cam 5' '1' 'VidTally'",
    "TP 'text=5' '1' 'VidTallyNo'",
    "RN 13 0 7",
    "TP 'text=Mic 7' '1' 'AudTally'",
    "TP 'text=7' '1' 'AudTallyNo'",
    "RN 13 1 21",
    "TP 'text=21' '1' 'AudDestNo'",
    "TP 'text=Spk 21' '1' 'AudDest'",
    "RN 12 1 20",
    "TP 'text=Mon 20' '1' 'VidDest'",
    "TP 'text=20' '1' 'VidDestNo'",
};

// Steps in a scenario run on one panel, so each expected list depends on the steps before it. The
// order inside a list differs by side: a source choice sends both name lookups (RN 12, RN 13)
// before its labels, while a destination choice alternates lookups and labels, going video tally,
// audio tally, audio destination, video destination. Keep that order when adding a package, as the
// lists spell out the exact sequence.
std::vector<scenario> selectionScenarios() {
    // Two lists here depend on whether the Take button was armed. With source 1 and destination 1
    // chosen it is, so the first destination deselection sends emptyAll and then stops timer 1 and
    // disables the button. The second finds nothing armed and sends emptyAll alone. Deselecting a
    // source that armed nothing sends no command at all. Reselecting packages 1, 2, 1 expects no
    // arming either, because no source is chosen.
    return {
        {"source_package", {{"Sources index=1", chooseSource1}}},
        // "-" stands for none; the lookup of source 0 is still sent.
        {"source_package_without_video",
         {{"Sources index=2",
           {"RN 15 0 2", "RN 12 0 0", "RN 13 0 8", "TP 'text=Black' '1' 'NewVidTally'",
            "TP 'text=0' '1' 'NewVidTallyNo'", "TP 'text=Mic 8' '1' 'NewAudTally'",
            "TP 'text=8' '1' 'NewAudTallyNo'"}}}},
        {"source_package_without_audio",
         {{"Sources index=3",
           {"RN 15 0 3", "RN 12 0 6", "RN 13 0 0", "TP 'text=Cam 6' '1' 'NewVidTally'",
            "TP 'text=6' '1' 'NewVidTallyNo'", "TP 'text=Silence' '1' 'NewAudTally'",
            "TP 'text=0' '1' 'NewAudTallyNo'"}}}},
        {"source_deselection_writes_no_label",
         {{"Sources index=1", chooseSource1}, {"Sources index=-1", {}}}},
        {"source_events_other_than_index_send_nothing",
         {{"Sources press", {}}, {"Sources select=2", {}}, {"Sources", {}}}},
        {"destination_package", {{"Destinations index=1", chooseDest1}}},
        // A name lookup without a reply leaves its label empty, never the previous name.
        {"destination_package_without_names",
         {{"Destinations index=3",
           {"RN 15 1 3", "RN 12 0 0", "TP 'text=Black' '1' 'VidTally'",
            "TP 'text=0' '1' 'VidTallyNo'", "RN 13 0 0", "TP 'text=Silence' '1' 'AudTally'",
            "TP 'text=0' '1' 'AudTallyNo'", "RN 13 1 0", "TP 'text=0' '1' 'AudDestNo'",
            "TP 'text=' '1' 'AudDest'", "RN 12 1 0", "TP 'text=' '1' 'VidDest'",
            "TP 'text=0' '1' 'VidDestNo'"}}}},
        {"destination_deselection_empties_twelve_labels",
         {{"Sources index=1", chooseSource1},
          {"Destinations index=1", seq({chooseDest1, arm})},
          {"Destinations index=-1", seq({emptyAll, {"ET 1", high, "CD '1' 'Take'"}})},
          {"Destinations index=-1", emptyAll}}},
        {"destination_events_other_than_index_send_nothing",
         {{"Destinations press", {}}, {"Destinations select=2", {}}}},
        {"reselecting_a_package_reads_it_again",
         {{"Destinations index=1", chooseDest1},
          {"Destinations index=2", chooseDest2},
          {"Destinations index=1", chooseDest1}}},
    };
}

// A report step gives the device, the destination, the source and the source's text: "report 12 20
// 5 CAM FIVE" puts source 5 on destination 20 of device 12. It has two effects checked apart. The
// tally table takes the number, seen later as "RN 12 0 5" when a package with that destination is
// chosen, and the label changes at once only if that destination is the chosen one. The number
// label is not rewritten by a report.
std::vector<scenario> reportScenarios() {
    // Capitals tell the two origins of a name apart: "CAM FIVE" can come only from the report,
    // "Cam 5" only from a lookup. Package 1 is video 20 and audio 21, so video report 21 and audio
    // report 20 would reach a label if the routers were mixed up. Nothing chosen differs from
    // destination 0 chosen: after a deselection "report 12 0 5" writes no label, but with package
    // 3 chosen, whose destinations are both 0, it does. In the shared device case package 4 is
    // 20,20, so one report for 20 writes the video label and then the audio label.
    return {
        // The label shows the report's own text, not a name lookup.
        {"report_for_the_selected_destinations",
         {{"Destinations index=1", chooseDest1},
          {"report 12 20 5 CAM FIVE", {"TP 'text=CAM FIVE' '1' 'VidTally'"}},
          {"report 13 21 7 MIC SEVEN", {"TP 'text=MIC SEVEN' '1' 'AudTally'"}},
          {"Destinations index=1", chooseDest1Tallied}}},
        {"report_for_other_destinations_only_fills_the_table",
         {{"Destinations index=1", chooseDest1},
          {"report 12 30 9 CAM NINE", {}},
          {"report 13 31 4 MIC FOUR", {}},
          {"report 12 21 6 wrong router's number", {}},
          {"report 13 20 8 wrong router's number", {}},
          {"Destinations index=2",
           {"RN 15 1 2", "RN 12 0 9", "TP 'text=Cam 9' '1' 'VidTally'",
            "TP 'text=9' '1' 'VidTallyNo'", "RN 13 0 4", "TP 'text=Mic 4' '1' 'AudTally'",
            "TP 'text=4' '1' 'AudTallyNo'", "RN 13 1 31", "TP 'text=31' '1' 'AudDestNo'",
            "TP 'text=Spk 31' '1' 'AudDest'", "RN 12 1 30", "TP 'text=Mon 30' '1' 'VidDest'",
            "TP 'text=30' '1' 'VidDestNo'"}}}},
        {"reports_before_any_selection_are_kept",
         {{"report 12 20 5 CAM FIVE", {}},
          {"report 13 21 7 MIC SEVEN", {}},
          {"Destinations index=1", chooseDest1Tallied}}},
        {"later_report_overwrites_the_tally",
         {{"report 12 20 9 CAM NINE", {}},
          {"report 13 21 4 MIC FOUR", {}},
          {"report 12 20 5 CAM FIVE", {}},
          {"report 13 21 7 MIC SEVEN", {}},
          {"Destinations index=1", chooseDest1Tallied}}},
        {"report_after_destination_deselection_writes_no_label",
         {{"Destinations index=1", chooseDest1},
          {"Destinations index=-1", emptyAll},
          {"report 12 20 5 CAM FIVE", {}},
          {"report 12 0 5 CAM FIVE", {}}}},
        // Destination 0 is a table entry too: a package without video reads it.
        {"report_for_destination_zero",
         {{"Destinations index=3",
           {"RN 15 1 3", "RN 12 0 0", "TP 'text=Black' '1' 'VidTally'",
            "TP 'text=0' '1' 'VidTallyNo'", "RN 13 0 0", "TP 'text=Silence' '1' 'AudTally'",
            "TP 'text=0' '1' 'AudTallyNo'", "RN 13 1 0", "TP 'text=0' '1' 'AudDestNo'",
            "TP 'text=' '1' 'AudDest'", "RN 12 1 0", "TP 'text=' '1' 'VidDest'",
            "TP 'text=0' '1' 'VidDestNo'"}},
          {"report 12 0 5 ZERO", {"TP 'text=ZERO' '1' 'VidTally'"}},
          {"Destinations index=3",
           {"RN 15 1 3", "RN 12 0 5", "TP 'text=Cam 5' '1' 'VidTally'",
            "TP 'text=5' '1' 'VidTallyNo'", "RN 13 0 0", "TP 'text=Silence' '1' 'AudTally'",
            "TP 'text=0' '1' 'AudTallyNo'", "RN 13 1 0", "TP 'text=0' '1' 'AudDestNo'",
            "TP 'text=' '1' 'AudDest'", "RN 12 1 0", "TP 'text=' '1' 'VidDest'",
            "TP 'text=0' '1' 'VidDestNo'"}}}},
        // Device numbers match neither router: nothing is stored or shown.
        {"report_from_unknown_device",
         {{"Destinations index=1", chooseDest1},
          {"report 99 20 5 CAM FIVE", {}},
          {"report 0 21 7 MIC SEVEN", {}},
          {"report 14 20 5 package names", {}},
          {"report 15 21 7 package xpts", {}},
          {"report -12 20 5 CAM FIVE", {}},
          {"Destinations index=1", chooseDest1}}},
        // One device number for both routers: one report feeds both tables and both labels.
        {"both_routers_on_one_device",
         {{"answer SD 'J8 Audio Router' => 12 0", {}},
          {"answer RN 15 1 4 => 20,20", {}},
          {"answer RN 12 1 21 => Spk 21", {}},
          {"Destinations index=1",
           {"RN 15 1 1", "RN 12 0 0", "TP 'text=Black' '1' 'VidTally'",
            "TP 'text=0' '1' 'VidTallyNo'", "RN 12 0 0", "TP 'text=Black' '1' 'AudTally'",
            "TP 'text=0' '1' 'AudTallyNo'", "RN 12 1 21", "TP 'text=21' '1' 'AudDestNo'",
            "TP 'text=Spk 21' '1' 'AudDest'", "RN 12 1 20", "TP 'text=Mon 20' '1' 'VidDest'",
            "TP 'text=20' '1' 'VidDestNo'"}},
          {"report 12 20 5 CAM FIVE", {"TP 'text=CAM FIVE' '1' 'VidTally'"}},
          {"report 12 21 6 CAM SIX", {"TP 'text=CAM SIX' '1' 'AudTally'"}},
          {"Destinations index=4",
           {"RN 15 1 4", "RN 12 0 5", "TP 'text=Cam 5' '1' 'VidTally'",
            "TP 'text=5' '1' 'VidTallyNo'", "RN 12 0 5", "TP 'text=Cam 5' '1' 'AudTally'",
            "TP 'text=5' '1' 'AudTallyNo'", "RN 12 1 20", "TP 'text=20' '1' 'AudDestNo'",
            "TP 'text=Mon 20' '1' 'AudDest'", "RN 12 1 20", "TP 'text=Mon 20' '1' 'VidDest'",
            "TP 'text=20' '1' 'VidDestNo'"}},
          {"report 12 20 9 CAM NINE",
           {"TP 'text=CAM NINE' '1' 'VidTally'", "TP 'text=CAM NINE' '1' 'AudTally'"}}}},
    };
}

// An empty list is an expectation too: the event must send nothing. Since silence alone would not
// show that the panel's state was left alone, the first scenario ends with real selections.
std::vector<scenario> eventScenarios() {
    // Had "panel=2 Sources index=1" been accepted, the later destination choice would find a
    // source and add the arm commands to chooseDest1. Control names are matched with their case,
    // so "sources" and "TAKE" count as other controls.
    return {
        // Only panel "1" is this panel: "01", "" and " 1" are other panels.
        {"events_of_other_panels_are_ignored",
         {{"panel=2 Sources index=1", {}},
          {"panel=01 Destinations index=1", {}},
          {"panel= Take press", {}},
          {"panel=1x Clear press", {}},
          {"panel=2 videolevel press", {}},
          {"panel=-1 Undo press", {}},
          // Nothing changed: a destination alone arms nothing, and the video level is still on.
          {"Destinations index=1", chooseDest1},
          {"Sources index=1", seq({chooseSource1, arm})}}},
        {"events_of_other_controls_are_ignored",
         {{"Foo index=1", {}},
          {"sources index=1", {}},
          {"TAKE press", {}},
          {"ActionAll alarm=2", {}},
          {"AckAll press", {}},
          {"VidTally text=x", {}}}},
    };
}

// The fixture holds no state and only carries the scenario as the test parameter. The three lists
// below share its one test body.
class J8Selection : public testing::TestWithParam<scenario> {};

// Runs once for each scenario of each instantiation below.
TEST_P(J8Selection, SendsExactCommands) {
    // A new session for each scenario keeps tallies, selections and the flash count from leaking
    // into the next, so scenarios can run alone or in any order.
    panel_session session;
    session.run(GetParam().steps);
}

// ValuesIn copies the vector, so passing a temporary is fine. Scenario names end up in test names,
// so within one list they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Selection, J8Selection, testing::ValuesIn(selectionScenarios()),
                         scenario_name());
// GoogleTest calls the list function when it registers the tests, after static initialization, so
// the list may use namespace-scope constants such as chooseDest1Tallied.
INSTANTIATE_TEST_SUITE_P(RouterReports, J8Selection, testing::ValuesIn(reportScenarios()),
                         scenario_name());
// Each instantiation of a fixture needs its own prefix, and a new scenario list runs only once it
// is instantiated like these.
INSTANTIATE_TEST_SUITE_P(Events, J8Selection, testing::ValuesIn(eventScenarios()),
                         scenario_name());

}  // namespace
}  // namespace j8_test
