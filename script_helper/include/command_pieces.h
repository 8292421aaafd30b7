// The fixed pieces of the host commands, as values: the pieces between the fields of the texts
// built by concatenation, and the formats of those filled with arg. Numbers go into a text as
// the values the integer constructor makes, appended like any other piece. A script helper
// builds the pieces once, with itself, so that a command makes no value for any of them and
// measures none of them again; each lives inside its value, off the heap. A text starts as a
// copy of its verb piece.
#pragma once

#include "vrix_string.h"

struct command_pieces {
    // Verbs, each with what follows it up to its first field.
    const vrix_string controlDisableVerb = "CD '";
    const vrix_string controlEnableVerb = "CE '";
    const vrix_string panelInitVerb = "PI '";
    const vrix_string panelShowVerb = "PS '";
    const vrix_string crosspointVerb = "RC ";
    const vrix_string routerNameVerb = "RN ";
    const vrix_string routerPollVerb = "RP ";
    const vrix_string routerRegisterVerb = "RR ";
    const vrix_string textPutVerb = "TP '";
    const vrix_string textGetVerb = "TG '";
    const vrix_string timerVerb = "ET ";

    // Pieces between and after fields.
    const vrix_string equals = "=";           // between a property and its value
    const vrix_string fieldBreak = "' '";     // closes one quoted field and opens the next
    const vrix_string closingQuote = "'";     // closes the last quoted field
    const vrix_string openingField = " '";    // opens a further quoted field
    const vrix_string pathSeparator = "/";    // between the path prefix and a file name
    const vrix_string space = " ";            // between two numbers
    const vrix_string extraOpening = " ',";   // opens the extra field of "RC" after its numbers
    const vrix_string extraClosing = "' ";    // closes it before the flag
    const vrix_string flagSet = "1";          // the last field of "RC"
    const vrix_string flagClear = "0";
    const vrix_string addField = " 'ADD'";    // the last field of "RR" when it adds

    // Formats, each placeholder filled by one arg in placeholder order.
    const vrix_string deviceFormat = "SD '%1'";
    const vrix_string idListFormat = "XI '%1' '%2'";
};
