/*
 * Turns the names and numbers of a scenario into panels, controls, rows and devices, or throws a
 * name_error with a message fit for the user. The lookups of particular control types go through
 * control(), and that through panel(), so the first link that is missing is the one reported.
 * Nothing is cached: each call searches the model and the facility as they are at that moment.
 */
#include "scenario/scenario_names.h"

#include <algorithm>

#include "model/message_text.h"

namespace vrix_host::scenario {

// The message ends in the caller's words, so a run can say that the panel is not loaded while the
// check names the layout files it searched.
const panel_state& scenario_names::panel(const std::string& id) const {
    const panel_state* p = panels_.find(id);
    if (p == nullptr) throw name_error("panel " + in_quotes(id) + " " + panel_absent_);
    return *p;
}

const control_state& scenario_names::control(const control_ref& ref) const {
    const control_state* c = panel(ref.panel).find(ref.control);
    if (c == nullptr) throw name_error("panel " + in_quotes(ref.panel) + " has no control " + in_quotes(ref.control));
    return *c;
}

// The two verbs are not interchangeable: `press` on a toggle control throws, and so does `toggle`
// on a button.
const control_state& scenario_names::pressable(const control_ref& ref, bool toggle) const {
    const control_state& c = control(ref);
    const control_type wanted = toggle ? control_type::toggle : control_type::button;
    if (c.type() != wanted) {
        throw name_error("control " + in_quotes(c.id()) + " is a " + control_type_name(c.type()) + "; '" +
                         (toggle ? "toggle" : "press") + "' works on a " + control_type_name(wanted));
    }
    return c;
}

const control_state& scenario_names::list(const control_ref& ref) const {
    const control_state& c = control(ref);
    if (c.type() != control_type::list) {
        throw name_error("control " + in_quotes(c.id()) + " is a " + control_type_name(c.type()) + ", not a list");
    }
    return c;
}

const control_state& scenario_names::menu_entry(const control_ref& ref, const std::string& entry) const {
    const control_state& c = control(ref);
    if (c.type() != control_type::menu) {
        throw name_error("control " + in_quotes(c.id()) + " is a " + control_type_name(c.type()) +
                         "; 'choose' works on a menu");
    }
    const std::vector<std::string>& entries = c.definition->entries;
    // The whole text must match, including case. On a miss the message lists the entries that
    // exist, so a misspelling can be corrected from it.
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) {
        std::string known;
        for (const std::string& e : entries) known += (known.empty() ? "" : ", ") + in_quotes(e);
        throw name_error("menu " + in_quotes(c.id()) + " has no entry " + in_quotes(entry) + " (it has " + known + ")");
    }
    return c;
}

const control_state& scenario_names::alarm(const control_ref& ref) const {
    const control_state& c = control(ref);
    if (c.type() != control_type::alarm) {
        throw name_error("control " + in_quotes(c.id()) + " is a " + control_type_name(c.type()) +
                         ", not an alarm: it has no value");
    }
    return c;
}

const control_state& scenario_names::with_property(const control_ref& ref, property which) const {
    const control_state& c = control(ref);
    if (!c.has(which)) {
        throw name_error("control " + in_quotes(c.id()) + " is a " + control_type_name(c.type()) + " and has no " +
                         property_name(which));
    }
    return c;
}

int32_t scenario_names::row(const control_state& list, const named_ref& ref) const {
    // The control comes from the caller and may be of another type, so it is tested here as well
    // as in list().
    if (list.type() != control_type::list) throw name_error("control " + in_quotes(list.id()) + " is not a list");
    if (ref.number) {
        // Rows count from 1: a list of 4 accepts 1 to 4 and refuses 0 and 5. The test for less
        // than 1 is what stops 0, which the comparison with the size would let through.
        if (*ref.number < 1 || static_cast<std::size_t>(*ref.number) > list.rows.size()) {
            throw name_error("list " + in_quotes(list.id()) + " has no row " + std::to_string(*ref.number) +
                             " (it has " + std::to_string(list.rows.size()) + ")");
        }
        return *ref.number;
    }
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        // The first of equal texts wins: in A, B, B the name B gives row 2, and row 3 can be
        // reached by number alone.
        if (list.rows[i] == ref.name) return static_cast<int32_t>(i + 1);
    }
    throw name_error("list " + in_quotes(list.id()) + " has no row " + in_quotes(ref.name));
}

const device& scenario_names::router(const named_ref& ref) const {
    const device* d = ref.number ? devices_.find(*ref.number) : devices_.find(ref.name);
    // A device that exists but is not a router gets the same message as one that does not exist.
    if (d == nullptr || d->type != device_type::router) {
        throw name_error("the facility has no router " +
                         (ref.number ? std::to_string(*ref.number) : in_quotes(ref.name)));
    }
    return *d;
}

int32_t scenario_names::signal(const device& router, int32_t kind, const named_ref& ref) const {
    // The kind chooses both the word in the messages and, through entries(), the list that is
    // searched, so the two must agree.
    const char* what = kind == 0 ? "source" : "destination";
    const std::vector<std::string>& names = router.entries(kind);
    if (ref.number) {
        if (*ref.number < 1 || static_cast<std::size_t>(*ref.number) > names.size()) {
            throw name_error("router " + in_quotes(router.name) + " has no " + what + " " +
                             std::to_string(*ref.number) + " (1 to " + std::to_string(names.size()) + ")");
        }
        return *ref.number;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        // As with rows, the first of equal names wins and the result counts from 1.
        if (names[i] == ref.name) return static_cast<int32_t>(i + 1);
    }
    throw name_error("router " + in_quotes(router.name) + " has no " + what + " named " + in_quotes(ref.name));
}

}  // namespace vrix_host::scenario
