// Numbers outside the tally tables and input the panel must survive: odd package entries,
// names with quotes, actions before any selection.
#include "j8_xy_session.h"

namespace j8_test {
namespace {

// "Sources index=N" for a package whose entry gives `video` and `audio` (the names come from
// the facility table: 0 Black/Silence, 5 Cam 5, 7 Mic 7).
std::vector<std::string> sourceOf(const std::string& package, const std::string& video,
                                  const std::string& videoName, const std::string& audio,
                                  const std::string& audioName) {
    return {"RN 15 0 " + package,
            "RN 12 0 " + video,
            "RN 13 0 " + audio,
            "TP 'text=" + videoName + "' '1' 'NewVidTally'",
            "TP 'text=" + video + "' '1' 'NewVidTallyNo'",
            "TP 'text=" + audioName + "' '1' 'NewAudTally'",
            "TP 'text=" + audio + "' '1' 'NewAudTallyNo'"};
}

std::vector<scenario> boundsScenarios() {
    return {
        // A report outside 0 to 64 is ignored whole. Audio destination 0 carries 4 first, so
        // that a video report for 65 written past the video table would show there.
        {"reports_outside_the_tables_are_ignored",
         {{"report 13 0 4 MIC FOUR", {}},
          {"report 12 65 9 CAM NINE", {}},
          {"report 13 65 9 CAM NINE", {}},
          {"report 12 -1 9 CAM NINE", {}},
          {"report 13 -1 9 CAM NINE", {}},
          {"report 12 2147483647 9 CAM NINE", {}},
          {"report 13 -2147483648 9 CAM NINE", {}},
          {"report 12 1000000 9 CAM NINE", {}},
          {"Destinations index=3",
           {"RN 15 1 3", "RN 12 0 0", "TP 'text=Black' '1' 'VidTally'",
            "TP 'text=0' '1' 'VidTallyNo'", "RN 13 0 4", "TP 'text=Mic 4' '1' 'AudTally'",
            "TP 'text=4' '1' 'AudTallyNo'", "RN 13 1 0", "TP 'text=0' '1' 'AudDestNo'",
            "TP 'text=' '1' 'AudDest'", "RN 12 1 0", "TP 'text=' '1' 'VidDest'",
            "TP 'text=0' '1' 'VidDestNo'"}},
          // Neither the levels nor the flags were overwritten: a take routes both levels.
          {"Sources index=1", seq({chooseSource1, arm})},
          {"Destinations index=1", seq({chooseDest1, rearm})},
          {"tick 1", {low}},
          {"Take press",
           {"ET 1", high, "CD '1' 'Take'", "RN 15 0 1", "RC 12 5 20 ',' 0", "RC 13 7 21 ',' 0",
            "TP 'text=' '1' 'VidTally'", "TP 'text=' '1' 'AudTally'",
            "TP 'select=-1' '1' 'Sources'", "TP 'select=-1' '1' 'Destinations'",
            "CE '1' 'Undo'"}}}},
        // A package may name destinations the tables do not hold: they read tally 0, and their
        // names and crosspoints still go out with the numbers as they are.
        {"destinations_outside_the_tables_read_tally_zero",
         {{"report 13 0 4 MIC FOUR", {}},
          {"answer RN 15 1 5 => 65,1000", {}},
          {"Sources index=1", chooseSource1},
          {"Destinations index=5",
           seq({{"RN 15 1 5", "RN 12 0 0", "TP 'text=Black' '1' 'VidTally'",
                 "TP 'text=0' '1' 'VidTallyNo'", "RN 13 0 0", "TP 'text=Silence' '1' 'AudTally'",
                 "TP 'text=0' '1' 'AudTallyNo'", "RN 13 1 1000", "TP 'text=1000' '1' 'AudDestNo'",
                 "TP 'text=' '1' 'AudDest'", "RN 12 1 65", "TP 'text=' '1' 'VidDest'",
                 "TP 'text=65' '1' 'VidDestNo'"},
                arm})},
          // The report for the chosen, out-of-table destination writes no label either.
          {"report 12 65 9 CAM NINE", {}},
          {"report 13 1000 9 MIC NINE", {}},
          {"Take press",
           {"ET 1", high, "CD '1' 'Take'", "RN 15 0 1", "RC 12 5 65 ',' 0",
            "RC 13 7 1000 ',' 0", "TP 'text=' '1' 'VidTally'", "TP 'text=' '1' 'AudTally'",
            "TP 'select=-1' '1' 'Sources'", "TP 'select=-1' '1' 'Destinations'",
            "CE '1' 'Undo'"}},
          // The undo record holds tally 0 for both: nothing to route back.
          {"Undo press", {"CD '1' 'Undo'"}}}},
        // Read while the flash count is 10, a video destination of -1 would show 10.
        {"negative_destinations_read_tally_zero",
         {{"answer RN 15 1 6 => -1,-2147483648", {}},
          {"Sources index=1", chooseSource1},
          {"Destinations index=1", seq({chooseDest1, arm})},
          {"Destinations index=6",
           seq({{"RN 15 1 6", "RN 12 0 0", "TP 'text=Black' '1' 'VidTally'",
                 "TP 'text=0' '1' 'VidTallyNo'", "RN 13 0 0", "TP 'text=Silence' '1' 'AudTally'",
                 "TP 'text=0' '1' 'AudTallyNo'", "RN 13 1 -2147483648",
                 "TP 'text=-2147483648' '1' 'AudDestNo'", "TP 'text=' '1' 'AudDest'",
                 "RN 12 1 -1", "TP 'text=' '1' 'VidDest'", "TP 'text=-1' '1' 'VidDestNo'"},
                rearm})},
          {"Take press",
           {"ET 1", high, "CD '1' 'Take'", "RN 15 0 1", "RC 12 5 -1 ',' 0",
            "RC 13 7 -2147483648 ',' 0", "TP 'text=' '1' 'VidTally'", "TP 'text=' '1' 'AudTally'",
            "TP 'select=-1' '1' 'Sources'", "TP 'select=-1' '1' 'Destinations'",
            "CE '1' 'Undo'"}},
          {"Undo press", {"CD '1' 'Undo'"}}}},
        // The last entry of each table is a destination like any other.
        {"destination_64_is_in_the_table",
         {{"answer RN 15 1 7 => 64,64", {}},
          {"report 12 64 6 CAM SIX", {}},
          {"report 13 64 8 MIC EIGHT", {}},
          {"Destinations index=7",
           {"RN 15 1 7", "RN 12 0 6", "TP 'text=Cam 6' '1' 'VidTally'",
            "TP 'text=6' '1' 'VidTallyNo'", "RN 13 0 8", "TP 'text=Mic 8' '1' 'AudTally'",
            "TP 'text=8' '1' 'AudTallyNo'", "RN 13 1 64", "TP 'text=64' '1' 'AudDestNo'",
            "TP 'text=' '1' 'AudDest'", "RN 12 1 64", "TP 'text=' '1' 'VidDest'",
            "TP 'text=64' '1' 'VidDestNo'"}},
          {"report 12 64 5 CAM FIVE", {"TP 'text=CAM FIVE' '1' 'VidTally'"}},
          {"report 13 64 7 MIC SEVEN", {"TP 'text=MIC SEVEN' '1' 'AudTally'"}}}},
    };
}

std::vector<scenario> badInputScenarios() {
    return {
        // Entries that are not "video,audio": the string library's split and toInt decide,
        // and nothing reads outside a table.
        {"odd_source_package_entries",
         {{"answer RN 15 0 10 => ", {}},
          {"answer RN 15 0 11 => 5", {}},
          {"answer RN 15 0 12 => 5,7,9", {}},
          {"answer RN 15 0 13 => abc,x7", {}},
          {"answer RN 15 0 14 => ,", {}},
          {"answer RN 15 0 15 => -", {}},
          {"answer RN 15 0 16 => -,-", {}},
          {"Sources index=10", sourceOf("10", "0", "Black", "0", "Silence")},
          {"Sources index=11", sourceOf("11", "5", "Cam 5", "0", "Silence")},
          {"Sources index=12", sourceOf("12", "5", "Cam 5", "7", "Mic 7")},
          {"Sources index=13", sourceOf("13", "0", "Black", "0", "Silence")},
          {"Sources index=14", sourceOf("14", "0", "Black", "0", "Silence")},
          {"Sources index=15", sourceOf("15", "0", "Black", "0", "Silence")},
          {"Sources index=16", sourceOf("16", "0", "Black", "0", "Silence")},
          // No reply at all: an empty entry.
          {"Sources index=99", sourceOf("99", "0", "Black", "0", "Silence")},
          // List indexes that are not numbers.
          {"Sources index=abc", sourceOf("0", "0", "Black", "0", "Silence")},
          {"Sources index=", sourceOf("0", "0", "Black", "0", "Silence")}}},
        {"odd_destination_package_entries",
         {{"answer RN 15 1 10 => 20", {}},
          {"answer RN 15 1 11 => x,y", {}},
          {"answer RN 15 1 12 => 2147483647,99999999999", {}},
          {"Destinations index=10",
           {"RN 15 1 10", "RN 12 0 0", "TP 'text=Black' '1' 'VidTally'",
            "TP 'text=0' '1' 'VidTallyNo'", "RN 13 0 0", "TP 'text=Silence' '1' 'AudTally'",
            "TP 'text=0' '1' 'AudTallyNo'", "RN 13 1 0", "TP 'text=0' '1' 'AudDestNo'",
            "TP 'text=' '1' 'AudDest'", "RN 12 1 20", "TP 'text=Mon 20' '1' 'VidDest'",
            "TP 'text=20' '1' 'VidDestNo'"}},
          {"Destinations index=11",
           {"RN 15 1 11", "RN 12 0 0", "TP 'text=Black' '1' 'VidTally'",
            "TP 'text=0' '1' 'VidTallyNo'", "RN 13 0 0", "TP 'text=Silence' '1' 'AudTally'",
            "TP 'text=0' '1' 'AudTallyNo'", "RN 13 1 0", "TP 'text=0' '1' 'AudDestNo'",
            "TP 'text=' '1' 'AudDest'", "RN 12 1 0", "TP 'text=' '1' 'VidDest'",
            "TP 'text=0' '1' 'VidDestNo'"}},
          {"Destinations index=12",
           {"RN 15 1 12", "RN 12 0 0", "TP 'text=Black' '1' 'VidTally'",
            "TP 'text=0' '1' 'VidTallyNo'", "RN 13 0 0", "TP 'text=Silence' '1' 'AudTally'",
            "TP 'text=0' '1' 'AudTallyNo'", "RN 13 1 2147483647",
            "TP 'text=2147483647' '1' 'AudDestNo'", "TP 'text=' '1' 'AudDest'",
            "RN 12 1 2147483647", "TP 'text=' '1' 'VidDest'",
            "TP 'text=2147483647' '1' 'VidDestNo'"}}}},
        // Texts from the host reach the labels unchanged, quotes and spaces included.
        {"names_with_quotes_and_spaces_are_sent_unchanged",
         {{"answer RN 12 0 5 => Cam 'A'  5", {}},
          {"answer RN 13 0 7 => \"Mic\" 7 ", {}},
          {"Sources index=1",
           {"RN 15 0 1", "RN 12 0 5", "RN 13 0 7", "TP 'text=Cam 'A'  5' '1' 'NewVidTally'",
            "TP 'text=5' '1' 'NewVidTallyNo'", "TP 'text=\"Mic\" 7 ' '1' 'NewAudTally'",
            "TP 'text=7' '1' 'NewAudTallyNo'"}},
          {"Destinations index=1", seq({chooseDest1, arm})},
          {"report 12 20 5 it's 'Cam  5'", {"TP 'text=it's 'Cam  5'' '1' 'VidTally'"}},
          {"report 13 21 7 ", {"TP 'text=' '1' 'AudTally'"}}}},
        // The actions before any selection: packages and destinations are all 0.
        {"take_before_any_selection",
         {{"Take press",
           {high, "CD '1' 'Take'", "RN 15 0 0", "TP 'text=' '1' 'VidTally'",
            "TP 'text=' '1' 'AudTally'", "TP 'select=-1' '1' 'Sources'",
            "TP 'select=-1' '1' 'Destinations'", "CE '1' 'Undo'"}},
          {"Undo press", {"CD '1' 'Undo'"}},
          {"Clear press", {"TP 'text=' '1' 'VidTally'", "TP 'text=' '1' 'AudTally'"}}}},
        {"undo_before_any_selection", {{"Undo press", {"CD '1' 'Undo'"}}}},
        {"clear_before_any_selection",
         {{"Clear press", {"TP 'text=' '1' 'VidTally'", "TP 'text=' '1' 'AudTally'"}},
          {"Clear press", {"TP 'text=' '1' 'VidTally'", "TP 'text=' '1' 'AudTally'"}}}},
        {"ticks_of_other_timers_before_any_selection",
         {{"tick 2", {"ET 2"}},
          {"tick 0", {"ET 0"}},
          {"tick -2147483648", {"ET -2147483648"}},
          {"tick 2147483647", {"ET 2147483647"}}}},
        {"events_of_other_panels_before_any_selection",
         {{"panel=2 Take press", {}},
          {"panel=2 Clear press", {}},
          {"panel=0 Undo press", {}},
          {"panel=2 audiolevel press", {}},
          {"panel=2 Destinations index=-1", {}}}},
        // The command name is what precedes the first '.' or '='; the value must be exactly
        // "-1" to deselect.
        {"selection_events_with_odd_commands",
         {{"Sources index.x=1", chooseSource1},
          {"Sources index", sourceOf("0", "0", "Black", "0", "Silence")},
          {"Destinations Index=1", {}},
          {"Destinations index=-1=",
           seq({{"RN 15 1 -1", "RN 12 0 0", "TP 'text=Black' '1' 'VidTally'",
                 "TP 'text=0' '1' 'VidTallyNo'", "RN 13 0 0", "TP 'text=Silence' '1' 'AudTally'",
                 "TP 'text=0' '1' 'AudTallyNo'", "RN 13 1 0", "TP 'text=0' '1' 'AudDestNo'",
                 "TP 'text=' '1' 'AudDest'", "RN 12 1 0", "TP 'text=' '1' 'VidDest'",
                 "TP 'text=0' '1' 'VidDestNo'"},
                arm})}}},
    };
}

class J8BadInput : public testing::TestWithParam<scenario> {};

TEST_P(J8BadInput, SendsExactCommands) {
    panel_session session;
    session.run(GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(Bounds, J8BadInput, testing::ValuesIn(boundsScenarios()),
                         scenario_name());
INSTANTIATE_TEST_SUITE_P(BadInput, J8BadInput, testing::ValuesIn(badInputScenarios()),
                         scenario_name());

}  // namespace
}  // namespace j8_test
