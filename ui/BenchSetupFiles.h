#pragma once
// Bench set-up files on disk. The set-up saved at close goes to the Set-ups folder under a
// name of its own ("2026-12-13 17_30 set-up 140307-4711.txt"), never over an earlier one, and
// the next start offers the newest that another run saved.
#include "core/BenchSetup.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Writes the set-up as a whole (never a half-written file); the failure, empty on success.
QString WriteBenchSetupFile(const QString& path, const TBenchSetup& setup);

// The file's set-up; none, with the refusal naming the file, line and field, when it cannot
// be read or used.
std::optional<TBenchSetup> ReadBenchSetupFile(const QString& path, QString& refusal);

// Where the set-up saved at close at the moment goes: a name no file has yet.
QString ClosingSetUpPath(const QDateTime& moment);

// The newest set-up saved at close, asked at start: an earlier run's; empty when there is none.
QString EarlierSetUpPath();
