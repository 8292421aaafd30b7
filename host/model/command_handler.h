// Carries out the script's commands on the host's state: the facility's routers, the panel
// model, the timers and the script's router registrations. Pure host logic: it does not call
// the script, allocate reply buffers or keep the ledger; it says what the reply is, what the
// command caused (router reports to queue) and what was wrong with it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/command_parser.h"
#include "model/facility.h"
#include "model/input_error.h"
#include "model/notification.h"
#include "model/panel_model.h"
#include "model/timer_service.h"
#include "model/trace.h"

namespace vrix_host {

struct command_outcome {
    std::optional<std::string> reply;       // none: the command gets no reply (null)
    reply_kind kind = reply_kind::none;     // fresh (handed back) or kept (tested for null)
    std::vector<std::string> warnings;      // each names the command text
    std::vector<router_report> reports;     // caused by the command, to be queued
    std::optional<input_error> input_failure;  // a layout file that cannot be used
    bool closes = false;                    // "AS"
    // Whether any of warnings, reports, input_failure and closes is set: the handler sets it
    // with them, so that the caller of nearly every command (none of these) asks one flag, and
    // handle() empties them only when it is set.
    bool eventful = false;
};

class command_handler {
public:
    command_handler(facility& facility, panel_model& panels, timer_service& timers)
        : facility_(facility), panels_(panels), timers_(timers) {}

    command_outcome handle(std::string_view text);
    // The same into `outcome`, emptied first: a caller that keeps one outcome for every
    // command reuses its buffers.
    void handle(std::string_view text, command_outcome& outcome);

    // Whether the script registered for reports of `destination` on router `device`.
    bool registered(int32_t device, int32_t destination) const;
    // The report of the current crosspoint on `destination` of router `device`.
    router_report report_of(int32_t device, int32_t destination) const;

private:
    struct context;

    void run(context& c, const commands::control_enable& command);
    void run(context& c, const commands::panel_load& command);
    void run(context& c, const commands::crosspoint& command);
    void run(context& c, const commands::router_name& command);
    void run(context& c, const commands::router_poll& command);
    void run(context& c, const commands::router_register& command);
    void run(context& c, const commands::text_put& command);
    void run(context& c, const commands::text_get& command);
    void run(context& c, const commands::timer& command);
    void run(context& c, const commands::device_lookup& command);
    void run(context& c, const commands::id_list& command);
    void run(context& c, const commands::close_notice& command);

    const device* router(context& c, int32_t number);
    bool destination_range(context& c, const device& router, int32_t first, int32_t last);
    // Inline: nearly every command looks up a panel and a control.
    inline panel_state* panel(context& c, std::string_view id);
    inline control_state* control(context& c, panel_state& panel, std::string_view id);
    // The warnings of handle(), panel() and control(), kept out of their way.
    [[gnu::cold, gnu::noinline]] static void not_a_command(context& c, const parsed_command& parsed);
    [[gnu::cold, gnu::noinline]] static void no_panel(context& c, std::string_view id);
    [[gnu::cold, gnu::noinline]] static void no_control(context& c, const panel_state& panel, std::string_view id);

    // A text put names its panel and control in the text's tail "' 'panel' 'control'"; "CE"
    // and "CD" are the verb and that tail without its first quote. The tails of recent such
    // commands, with the panel and control they named, by a hash of the text's last eight
    // bytes: a command ending in a known tail finds its control without reading the ids or
    // looking them up again. An entry holds while the panels' generation it was taken at
    // lasts.
    struct known_tail {
        std::string tail;
        panel_state* panel = nullptr;
        control_state* control = nullptr;
        uint64_t generation = 0;
    };
    static constexpr std::size_t knownTails = 64;
    static std::size_t tail_slot(std::string_view text);
    // The text put `text` by a known tail: false (nothing done) when its tail is not known or
    // its assignment is not one of a known property, for parse and run to handle.
    bool text_put_by_tail(std::string_view text, context& c);
    // "CE" or "CD" of a control by a known tail: false (nothing done) when the tail is not known.
    bool enable_by_tail(std::string_view text);
    // Remembers the tail of a command that named `panel` and `control` by the ids `panel_id`
    // and `control_id`, views into its text ("TP", "CE" or "CD").
    void remember_tail(std::string_view panel_id, std::string_view control_id, panel_state& panel,
                       control_state& control);
    std::vector<known_tail> tails_ = std::vector<known_tail>(knownTails);

    facility& facility_;
    panel_model& panels_;
    timer_service& timers_;
    parsed_command parsed_;  // of the command being handled, refilled for each
    std::string problem_;    // why a property could not be set, refilled for each
    // The destinations the script registered for, by router: flags indexed by destination
    // number (entry 0 unused), so that every crosspoint made asks a bit, not a tree.
    struct registration {
        int32_t device = 0;
        std::vector<bool> destinations;
    };
    std::vector<registration> registrations_;
};

}  // namespace vrix_host
