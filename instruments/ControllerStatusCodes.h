#pragma once
// The status codes a mass flow controller appends to its data frame, as a table: what each
// means, whether the controller still follows its setpoint while it shows it, and how much
// the operator needs to know. A code never stops the program from sending setpoints: a
// controller that does not follow them says so with its own codes (HLD, EXH).
#include "instruments/AlicatErrors.h"

#include <QString>
#include <QStringList>

enum class StatusSeverity {
    Information, // shown in the row; nothing for the operator to do
    Warning,     // the operator should look at the controller
};

struct ControllerStatusCode {
    TAlicatError Code;
    const char* Name;    // as the controller writes it ("MOV")
    const char* Meaning; // for the operator
    bool FollowsSetpoint;
    StatusSeverity Severity;
};

const ControllerStatusCode& StatusCodeRow(TAlicatError code);

// The code as the controller writes it ("MOV").
QString AlicatErrorName(TAlicatError code);
// What the code means, for the operator.
QString AlicatErrorDescription(TAlicatError code);
// The code written exactly (case-sensitive) as name, or false.
bool TryAlicatErrorFromName(const QString& name, TAlicatError& code);

// The names of the codes in the set, in table order ("HLD", "LCK").
QStringList StatusCodeNames(const TAlicatErrors& codes);
// The codes of the set during which the controller does not follow its setpoint.
QStringList CodesNotFollowingSetpoint(const TAlicatErrors& codes);
