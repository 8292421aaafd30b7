// The command operations: each builds one command text, sends it with CB_COMMAND and treats
// the host's reply as the command language says. Without a host nothing is sent (send and
// release do nothing then).
//
// A text made of pieces is built in one value: it starts as a copy of its verb piece and every
// further piece is appended to it with +=, so that no piece is copied twice and no value is
// made for a partial text; a number is appended as the value of its decimal text. The verbs,
// the pieces between fields and the formats filled with arg are the helper's own values
// (command_pieces.h).
#include "reply_guard.h"
#include "vrix_script_helper.h"

namespace {

// Appends the decimal text of `value`, as "%d" prints it, to `text`.
void appendNumber(vrix_string& text, int32_t value) { text += vrix_string(value, 0, 0, 10); }

// "verb first second third": the verb piece ends with the space before the first number.
vrix_string threeNumberCommand(const command_pieces& pieces, const vrix_string& verb, int32_t first,
                               int32_t second, int32_t third) {
    vrix_string text = verb;
    appendNumber(text, first);
    text += pieces.space;
    appendNumber(text, second);
    text += pieces.space;
    appendNumber(text, third);
    return text;
}

// "verb 'panel' 'target'" and, only when extra is not empty, " 'extra'". The target is the
// file alone when `path` is empty, else path, one "/" and the file, whatever path ends with.
vrix_string panelFileCommand(const command_pieces& pieces, const vrix_string& verb,
                             const vrix_string& panel, const vrix_string& path,
                             const vrix_string& file, const vrix_string& extra) {
    vrix_string text = verb;
    text += panel;
    text += pieces.fieldBreak;
    if (path.length() != 0) {
        text += path;
        text += pieces.pathSeparator;
    }
    text += file;
    text += pieces.closingQuote;
    if (extra.length() != 0) {
        text += pieces.openingField;
        text += extra;
        text += pieces.closingQuote;
    }
    return text;
}

// "verb 'first' 'second'": the verb piece ends with the opening quote of the first field.
vrix_string twoFieldCommand(const command_pieces& pieces, const vrix_string& verb,
                            const vrix_string& first, const vrix_string& second) {
    vrix_string text = verb;
    text += first;
    text += pieces.fieldBreak;
    text += second;
    text += pieces.closingQuote;
    return text;
}

}  // namespace

void vrix_script_helper::controlDisable(const vrix_string& panel, const vrix_string& control) {
    send(twoFieldCommand(pieces, pieces.controlDisableVerb, panel, control));
}

void vrix_script_helper::controlEnable(const vrix_string& panel, const vrix_string& control) {
    send(twoFieldCommand(pieces, pieces.controlEnableVerb, panel, control));
}

bool vrix_script_helper::panelInit(const vrix_string& panel, const vrix_string& file,
                                   const vrix_string& extra) {
    const vrix_string text = panelFileCommand(pieces, pieces.panelInitVerb, panel, path, file, extra);
    if (host == nullptr) return true;
    // The reply only says whether the host answered; it is the host's and is not handed back.
    return send(text) != nullptr;
}

bool vrix_script_helper::panelShow(const vrix_string& panel, const vrix_string& file,
                                   const vrix_string& extra) {
    const vrix_string text = panelFileCommand(pieces, pieces.panelShowVerb, panel, path, file, extra);
    if (host == nullptr) return true;
    return send(text) != nullptr;
}

void vrix_script_helper::routerCrosspoint(int32_t device, int32_t source, int32_t destination,
                                          const vrix_string& extra, bool flag) {
    // The extra text follows the comma inside the quoted fourth field.
    vrix_string text = threeNumberCommand(pieces, pieces.crosspointVerb, device, source, destination);
    text += pieces.extraOpening;
    text += extra;
    text += pieces.extraClosing;
    text += flag ? pieces.flagSet : pieces.flagClear;
    send(text);
}

void vrix_script_helper::routerName(int32_t device, int32_t kind, int32_t index,
                                    vrix_string& out) {
    vrix_string text = threeNumberCommand(pieces, pieces.routerNameVerb, device, kind, index);
    if (host == nullptr) return;
    void* reply = send(text);
    // The reply goes back in every case, a null one included, and after it has been copied.
    reply_guard handBack([this, reply] { release(reply); });
    if (reply != nullptr) out = static_cast<const char*>(reply);
}

void vrix_script_helper::routerPoll(int32_t device, int32_t first, int32_t last) {
    vrix_string text = threeNumberCommand(pieces, pieces.routerPollVerb, device, first, last);
    send(text);
}

void vrix_script_helper::routerRegister(int32_t device, int32_t first, int32_t last, bool add) {
    vrix_string text = threeNumberCommand(pieces, pieces.routerRegisterVerb, device, first, last);
    if (add) text += pieces.addField;
    send(text);
}

void vrix_script_helper::textPut(const vrix_string& property, const vrix_string& value,
                                 const vrix_string& panel, const vrix_string& control) {
    vrix_string text = pieces.textPutVerb;
    text += property;
    text += pieces.equals;
    text += value;
    text += pieces.fieldBreak;
    text += panel;
    text += pieces.fieldBreak;
    text += control;
    text += pieces.closingQuote;
    send(text);
}

void vrix_script_helper::textPut(const vrix_string& assignment, const vrix_string& panel,
                                 const vrix_string& control) {
    vrix_string text = pieces.textPutVerb;
    text += assignment;
    text += pieces.fieldBreak;
    text += panel;
    text += pieces.fieldBreak;
    text += control;
    text += pieces.closingQuote;
    send(text);
}

void vrix_script_helper::timerStart(int32_t id, int32_t interval) {
    // Interval 0 sends the same text as timerStop.
    vrix_string text = pieces.timerVerb;
    appendNumber(text, id);
    if (interval != 0) {
        text += pieces.space;
        appendNumber(text, interval);
    }
    send(text);
}

void vrix_script_helper::timerStop(int32_t id) {
    vrix_string text = pieces.timerVerb;
    appendNumber(text, id);
    send(text);
}

void vrix_script_helper::closeNotice() { send("AS"); }
