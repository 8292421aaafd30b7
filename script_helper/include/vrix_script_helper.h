// The base class of every panel script. It implements `callback` as the dispatcher that turns
// each call of the host into one call of a virtual handler, holds the host's callback object
// and the path given at load, sends "AS" when the script is destroyed, and carries the command
// operations through which handlers talk to the host.
//
// Everything here runs on the host's thread, one notification at a time. No operation returns
// an error code; with a null `host` every command is a no-op.
#pragma once

#include <cstdint>

#include "command_pieces.h"
#include "vrix_client_callback.h"
#include "vrix_string.h"
#include "vrix_views.h"

class vrix_script_helper : public vrix_client_callback {
public:
    // `host` may be null and is never destroyed by the script; `path` (may be null) is copied.
    vrix_script_helper(vrix_client_callback* host, const char* path);
    // Runs closeNotice: with a host, "AS" is the last command the script sends.
    ~vrix_script_helper() override;

    // The dispatcher, called by the host for every notification (see vrix_client_callback.h
    // for what `data` holds per reason). Exactly one handler runs per call; reasons outside 1
    // to 7 do nothing. Returns null except for CB_HOST_QUERY with a non-empty answer: a buffer
    // of length + 1 bytes that the host hands back once with CB_RELEASE, which frees it. No
    // exception leaves this call: one raised by a handler ends the notification with null.
    void* callback(void* data, int32_t reason) final;

    // Handlers, in slot order after `callback`. The views are valid only during the call.
    virtual void controlEvent(controlEventView& event) = 0;
    virtual int32_t routerReport(routerReportView& report) = 0;  // result ignored
    virtual vrix_string hostQuery(hostQueryView& query) = 0;     // empty answer: no buffer
    virtual void event7(int32_t& value);                         // does nothing
    virtual void timerEvent(int32_t id) = 0;
    virtual void event6(event6View& view);                       // does nothing

    // Command operations. Each builds one command text, sends it with CB_COMMAND and treats
    // the reply as noted: "not read" replies are never looked at nor handed back.

    // "CD 'panel' 'control'"; reply not read.
    void controlDisable(const vrix_string& panel, const vrix_string& control);
    // "CE 'panel' 'control'"; reply not read.
    void controlEnable(const vrix_string& panel, const vrix_string& control);
    // "PI 'panel' 'path/file'" (just 'file' when `path` is empty), then " 'extra'" when extra
    // is not empty. The reply is tested for null only, never handed back. True without a host
    // or when a reply came.
    bool panelInit(const vrix_string& panel, const vrix_string& file, const vrix_string& extra);
    // As panelInit, with "PS".
    bool panelShow(const vrix_string& panel, const vrix_string& file, const vrix_string& extra);
    // "RC device source destination ',extra' 1|0"; reply not read.
    void routerCrosspoint(int32_t device, int32_t source, int32_t destination,
                          const vrix_string& extra, bool flag);
    // "RN device kind index" (kind 0: source name, 1: destination name). A reply is copied into
    // `out` (left untouched without one) and then handed back with CB_RELEASE, null included.
    void routerName(int32_t device, int32_t kind, int32_t index, vrix_string& out);
    // "RP device first last"; reply not read.
    void routerPoll(int32_t device, int32_t first, int32_t last);
    // "RR device first last", with " 'ADD'" when `add`; reply not read.
    void routerRegister(int32_t device, int32_t first, int32_t last, bool add);
    // "TP 'property=value' 'panel' 'control'"; reply not read.
    void textPut(const vrix_string& property, const vrix_string& value, const vrix_string& panel,
                 const vrix_string& control);
    // "TP 'assignment' 'panel' 'control'"; reply not read.
    void textPut(const vrix_string& assignment, const vrix_string& panel,
                 const vrix_string& control);
    // "ET id interval", or "ET id" when interval is 0; reply not read.
    void timerStart(int32_t id, int32_t interval);
    // "ET id"; reply not read.
    void timerStop(int32_t id);
    // "SD 'name'". Both given outputs are set to 0 first; a reply sets `first` from its token 0
    // and `second` from token 1, and is then handed back. True when the host replied.
    bool getDevice(vrix_string name, int32_t* first, int32_t* second);
    // "XI 'panel' 'prefix'": the ids of the panel's controls that begin with `prefix`, in the
    // host's order. A reply is read and handed back; without host or reply the list is empty.
    vrix_stringlist getIdList(const vrix_string& panel, const vrix_string& prefix);
    // "TG 'panel' 'control' 'property'": the property's value into `out`. A reply is copied
    // and handed back at once. For "all" `out` is the whole reply; otherwise the reply is
    // "name=value" and `out` is the value when name is exactly `property`, else the empty text
    // and one diagnostic line. Without host or reply `out` is the empty text.
    void textGet(const vrix_string& property, const vrix_string& panel,
                 const vrix_string& control, vrix_string& out);
    // Fills %1 of `format` with a1, %2 with a2 and so on to %9 with a9, wherever each sits in
    // the format (a number the format lacks takes nothing), and writes the text, unchanged and
    // without a line end, to the debugger output. Sends nothing to the host.
    void debugOut(const vrix_string& format, const vrix_string& a1, const vrix_string& a2,
                  const vrix_string& a3, const vrix_string& a4, const vrix_string& a5,
                  const vrix_string& a6, const vrix_string& a7, const vrix_string& a8,
                  const vrix_string& a9);
    // Hands one action text to every alarm control ("alm_" ids) of panel "1".
    void alarmAction(const vrix_string& action);

protected:
    // "AS", the closing notice; reply not read. Called by the destructor only.
    void closeNotice();

    // Sends `text` with CB_COMMAND and returns the host's reply (null without host or reply).
    void* send(const char* text);
    // Hands a reply back with CB_RELEASE; a null reply is handed back too (the host ignores it).
    void release(void* reply);

public:
    vrix_client_callback* host;  // not owned; may be null
    vrix_string path;            // the directory prefix of panel layout files
    bool alarmRelay;             // control events go through the alarm relay first

private:
    // The fixed pieces of command texts, made once with the helper (see command_pieces.h).
    const command_pieces pieces;
};
