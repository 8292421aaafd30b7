/*
 * Resolves the names of a scenario against layout and facility files and reports those that stand
 * for nothing. check_scenario first loads each layout file alone, which shows which panel ids
 * several files share, then loads the files together once per candidate, with the candidate last
 * so that its panels win. Each such model goes through check_names, where a checker visits the
 * steps in file order and turns each name_error into a report line. The try with the fewest
 * problems is the one printed. Unusable files are reported to `err`, findings to `out`.
 */
#include "scenario/scenario_check.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "model/facility.h"
#include "model/input_error.h"
#include "model/message_text.h"
#include "model/panel_model.h"
#include "model/panel_table.h"
#include "scenario/scenario_names.h"
#include "scenario/scenario_runner.h"

namespace vrix_host::scenario {

namespace {

namespace fs = std::filesystem;

// A folder that cannot be opened gives an end iterator through the error_code overload instead of
// an exception, so the result is empty and check_scenario says that no layout file was found.
std::vector<fs::path> layouts_in(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        // The extension is compared exactly, so "A.VRIX_UI" is left out, and so is a folder whose
        // name ends in .vrix_ui.
        if (entry.path().extension() == ".vrix_ui" && entry.is_regular_file(error)) found.push_back(entry.path());
    }
    // Directory order is unspecified. Sorting keeps the order of messages and the pick between
    // equally good files the same from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

// Texts of a list after a heading, as a scenario writes them, each with its number when
// `numbered` (rows, sources and destinations are named by number or by text), wrapped.
void write_texts(std::ostream& out, const std::string& heading, const std::vector<std::string>& texts,
                 bool numbered) {
    constexpr std::size_t width = 100;
    const std::string indent(6, ' ');
    std::string line = "    " + heading + " (" + std::to_string(texts.size()) + "):";
    if (texts.empty()) line += " none";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Numbers start at 1, as scenario_names::row and signal count them. The comma is part of
        // the item, so it counts towards the width and cannot begin a line.
        const std::string item = (numbered ? std::to_string(i + 1) + " " : "") + scenario_quoted(texts[i]) +
                                 (i + 1 < texts.size() ? "," : "");
        // The added 1 is the joining space: a line of 95 characters takes an item of 4 (exactly
        // 100) but wraps before one of 5. Items are not split, so a long text may run past the
        // width.
        if (line.size() + 1 + item.size() > width && line.size() > indent.size()) {
            out << line << "\n";
            line = indent + item;
        } else {
            line += " " + item;
        }
    }
    out << line << "\n";
}

// Rows are numbered because `pick` takes a number as well as a text; menu entries are not, because
// `choose` compares the text alone.
void list_panels(std::ostream& out, const panel_model& panels) {
    write_panel_table(out, panels);
    for (const panel_state& panel : panels.panels()) {
        out << "  Panel " << escaped(panel.id) << ":\n";
        for (const control_state& c : panel.controls) {
            if (c.type() == control_type::list) write_texts(out, "rows of " + escaped(c.id()), c.rows, true);
        }
        std::vector<std::string> sheets;
        for (const auto& [name, look] : panel.definition->statesheets) sheets.push_back(name);
        write_texts(out, "statesheets", sheets, false);
        write_texts(out, "images", panel.definition->images, false);
        for (const control_state& c : panel.controls) {
            if (c.type() == control_type::menu) write_texts(out, "entries of " + escaped(c.id()), c.definition->entries, false);
        }
    }
}

void list_devices(std::ostream& out, const facility& devices, const fs::path& file) {
    out << "Facility " << file.filename().string() << ": " << devices.devices().size() << " device(s)\n";
    for (const device& d : devices.devices()) {
        out << "  " << d.number << " " << scenario_quoted(d.name) << ", " << device_type_name(d.type);
        // A device of type `other` is described by its second number, so its line ends here and
        // the lists of sources and destinations are skipped.
        if (d.type == device_type::other) {
            out << ", second number " << d.second << "\n";
            continue;
        }
        out << "\n";
        write_texts(out, "sources", d.sources, true);
        write_texts(out, "destinations", d.destinations, true);
    }
}

// A layout file that could be used, with its panels loaded alone.
struct layout_file {
    // Used again after the first load: to load the file into each combined model, and to compare
    // with panel_state::file when finding out which files supplied panels.
    fs::path file;
    // Serves the listing, which shows each file's panels even where another file would replace
    // them. The check itself loads the files afresh.
    panel_model panels;
    std::vector<std::string> ids;  // its panels' ids, in file order
};

// The ids of file `which`'s panels that another of `files` holds too.
std::vector<std::string> shared_ids(const std::vector<layout_file>& files, std::size_t which) {
    // The inner loop stops at the first other holder, so an id is not repeated for each further
    // file. With files {1,2}, {1} and {1}, the result for the first is just {1}.
    std::vector<std::string> shared;
    for (const std::string& id : files[which].ids) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (i != which && std::find(files[i].ids.begin(), files[i].ids.end(), id) != files[i].ids.end()) {
                shared.push_back(id);
                break;
            }
        }
    }
    return shared;
}

// Resolves the names of each step as the runner would, collecting every one that does not.
class checker {
public:
    // Good for one pass: the count and the query flag are not reset. The three references must
    // outlive the checker.
    checker(const scenario_file& scenario, const scenario_names& names, std::ostream& out)
        : scenario_(scenario), names_(names), out_(out) {}

    // The try is inside the loop, so a bad name does not hide those in later steps. A step stops
    // at its first bad name and so adds at most one: a route with an unknown router and an unknown
    // source counts as 1.
    std::size_t check() {
        for (const step& s : scenario_.steps) {
            try {
                // Overload resolution picks the resolve() for the step's type. A step type without
                // its own overload falls to the empty template at the end, so a new step that
                // holds names needs an overload here to be checked.
                std::visit([this](const auto& a) { resolve(a); }, s.what);
            } catch (const name_error& error) {
                out_ << scenario_.file << ":" << s.line << ": " << error.what() << "\n";
                ++problems_;
            }
        }
        return problems_;
    }

private:
    // The list is resolved before the row, so a wrong list is what gets reported, not a row
    // missing from it.
    void resolve(const pick_step& s) { names_.row(names_.list(s.list), s.row); }
    void resolve(const deselect_step& s) { names_.list(s.list); }
    void resolve(const press_step& s) { names_.pressable(s.control, s.toggle); }
    void resolve(const choose_step& s) { names_.menu_entry(s.menu, s.entry); }
    void resolve(const set_step& s) { names_.alarm(s.control); }
    // The router comes first because its entries are what the source (kind 0) and destination
    // (kind 1) are looked up in.
    void resolve(const route_step& s) {
        const device& r = names_.router(s.router);
        names_.signal(r, 0, s.source);
        names_.signal(r, 1, s.destination);
    }
    // Steps are visited in file order, so the flag tells a later `expect answer` that a query
    // stands somewhere above it.
    void resolve(const query_step&) { queried_ = true; }
    void resolve(const expect_property& e) {
        // Checked before the value, so an expectation of a property the control lacks is reported
        // as that.
        const control_state& c = names_.with_property(e.control, e.which);
        // The panel lookup cannot fail here, since with_property has just found a control on the
        // same panel.
        const panel_definition& panel = *names_.panel(e.control.panel).definition;
        // An empty value names no statesheet or image, so there is nothing to look up. Below,
        // text, value and alarm expectations pass too, because what they hold is not a name.
        if (e.value.empty()) return;
        if (e.which == property::statesheet && panel.statesheets.count(e.value) == 0) {
            throw name_error("statesheet " + in_quotes(e.value) + " is not among the statesheets of panel " +
                             in_quotes(panel.id) + " (expected of " + in_quotes(c.id()) + ")");
        }
        if (e.which == property::pixmap && !panel.has_image(e.value)) {
            throw name_error("image " + in_quotes(e.value) + " is not among the images of panel " +
                             in_quotes(panel.id) + " (expected of " + in_quotes(c.id()) + ")");
        }
    }
    void resolve(const expect_enabled& e) { names_.control(e.control); }
    void resolve(const expect_selected& e) {
        const control_state& list = names_.list(e.list);
        // Without a row the step expects no selection, and the list is the one name to resolve.
        if (e.row) names_.row(list, *e.row);
    }
    void resolve(const expect_crosspoint& e) {
        const device& r = names_.router(e.router);
        names_.signal(r, 1, e.destination);
        if (e.source) names_.signal(r, 0, *e.source);
    }
    void resolve(const expect_answer&) {
        if (!queried_) throw name_error("'expect answer' needs a 'query' before it");
    }
    // Raw control events name any control on purpose; the other steps name nothing.
    template <class T>
    void resolve(const T&) {}

    const scenario_file& scenario_;
    const scenario_names& names_;
    std::ostream& out_;
    std::size_t problems_ = 0;
    bool queried_ = false;
};

}  // namespace

std::size_t check_names(const scenario_file& scenario, const scenario_names& names, std::ostream& out) {
    // A new checker for each call starts with no problems and no query seen. check_scenario
    // depends on this, since it checks the same scenario once per choice.
    return checker(scenario, names, out).check();
}

int check_scenario(const std::optional<scenario_file>& scenario, const check_settings& settings, std::ostream& out,
                   std::ostream& err) {
    // Files named in the settings are taken in the order given, and the folder is then not read at
    // all.
    const std::vector<fs::path> layouts = settings.layouts.empty() ? layouts_in(settings.layout_dir) : settings.layouts;
    if (layouts.empty()) {
        err << "vrix_host: no layout file (*.vrix_ui) in " << in_quotes(settings.layout_dir.string())
            << "; --layout names one, --layout-dir the folder\n";
        return exit_unusable;
    }
    facility devices;
    try {
        // Loaded ahead of the layouts because load_all needs the devices.
        devices = load_facility(settings.facility);
    } catch (const input_error& error) {
        err << "vrix_host: " << error.what() << "\n";
        return exit_unusable;
    }
    // Which file of a folder the script names is not known without it: a file of the folder
    // that cannot be used is passed over, and said so. A file named with --layout must be usable.
    std::vector<layout_file> usable;
    for (const fs::path& file : layouts) {
        try {
            layout_file read{file, {}, {}};
            read.ids = read.panels.load_all(file, devices);
            usable.push_back(std::move(read));
        } catch (const input_error& error) {
            err << "vrix_host: " << error.what() << "\n";
            if (!settings.layouts.empty()) return exit_unusable;
            err << "vrix_host: passed over " << file.string() << ", which cannot be used\n";
        }
    }
    if (usable.empty()) {
        err << "vrix_host: no usable layout file in " << in_quotes(settings.layout_dir.string()) << "\n";
        return exit_unusable;
    }

    // Comes before the check and does not depend on a scenario, so a listing alone ends with
    // exit_passed below.
    if (settings.list) {
        for (const layout_file& file : usable) list_panels(out, file.panels);
        list_devices(out, devices, settings.facility);
    }
    if (!scenario) return exit_passed;

    // A panel id that more than one file holds (a folder with several panels' layouts): the
    // script loads one of them. Each is tried, and the scenario is checked against the one its
    // names resolve best against; without such an id there is one choice, every file's panels.
    std::vector<std::size_t> choices;
    // With files a {1}, b {1,2} and c {3}, the choices are a and b; c is loaded in both tries but
    // is not a candidate.
    for (std::size_t i = 0; i < usable.size(); ++i) {
        if (!shared_ids(usable, i).empty()) choices.push_back(i);
    }
    // `usable` is not empty here, so the subtraction cannot wrap. Taking the last index leaves the
    // files in their original order below.
    if (choices.empty()) choices.push_back(usable.size() - 1);
    // The outcome of one try. The report is held as text so that the tries that lose are not
    // printed.
    struct checked {
        std::string report;
        std::size_t problems = 0;
        std::string files;
    };
    std::optional<checked> best;
    std::size_t best_choice = 0;
    for (std::size_t choice : choices) {
        // The other files first, then the chosen one, whose panels replace theirs of the same id.
        panel_model panels;
        // For three files and choice 0 the order becomes 1, 2, 0.
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < usable.size(); ++i) {
            if (i != choice) order.push_back(i);
        }
        order.push_back(choice);
        for (std::size_t i : order) panels.load_all(usable[i].file, devices);
        checked c;
        for (std::size_t i = 0; i < usable.size(); ++i) {
            // A file whose panels were all replaced by the chosen one's supplies nothing, so it is
            // not named among the files checked against.
            const bool used = std::any_of(panels.panels().begin(), panels.panels().end(),
                                          [&](const panel_state& p) { return p.file == usable[i].file; });
            if (used) c.files += (c.files.empty() ? "" : ", ") + usable[i].file.filename().string();
        }
        std::ostringstream report;
        const scenario_names names(panels, devices, "is not in " + c.files);
        c.problems = check_names(*scenario, names, report);
        c.report = report.str();
        // The strict comparison keeps the earlier file on a tie: problem counts of 3, 1 and 1
        // select the second. The count is compared before `c` is moved from.
        if (!best || c.problems < best->problems) {
            best = std::move(c);
            best_choice = choice;
        }
    }
    out << best->report;
    // Sharing is mutual, so a shared id gives at least two choices. A single choice is the
    // fallback above and needs no note on where a panel was taken from.
    if (choices.size() > 1) {
        const std::vector<std::string> shared = shared_ids(usable, best_choice);
        std::string ids;
        for (const std::string& id : shared) ids += (ids.empty() ? "" : ", ") + in_quotes(id);
        std::string holders;
        // The chosen file is among the holders, since the shared ids are its own.
        for (const layout_file& file : usable) {
            const bool holds = std::any_of(shared.begin(), shared.end(), [&](const std::string& id) {
                return std::find(file.ids.begin(), file.ids.end(), id) != file.ids.end();
            });
            if (holds) holders += (holders.empty() ? "" : ", ") + file.file.filename().string();
        }
        out << scenario->file << ": " << (shared.size() == 1 ? "panel " : "panels ") << ids
            << " in more than one layout file (" << holders << "); taken from "
            << usable[best_choice].file.filename().string()
            << ", which the names fit best (--layout FILE names the file the script loads)\n";
    }
    out << scenario->file << ": " << scenario->steps.size() << " step(s) checked against " << best->files << " and "
        << settings.facility.filename().string() << ": "
        << (best->problems == 0 ? "every name resolves"
                                : std::to_string(best->problems) + " name(s) do not resolve")
        << "\n";
    return best->problems == 0 ? exit_passed : exit_unusable;
}

}  // namespace vrix_host::scenario
