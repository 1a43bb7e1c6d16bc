#pragma once
// A reading of the demo controller COMX, running directly, at second t of a run: what the
// alarm monitor is fed in the window's tests.
#include "devices/ReadingStream.h"

inline TReading DemoControllerReading(int t, double setpoint, double flow)
{
    TReading reading;
    reading.Time = QDateTime(QDate(2026, 12, 13), QTime(8, 0)).addSecs(t);
    reading.Port = QStringLiteral("COMX");
    reading.Type = QStringLiteral("MFC");
    reading.Mode = QStringLiteral("direct");
    reading.Setpoint_pct = setpoint;
    reading.Flow_pct = flow;
    return reading;
}
