/*
 * Writes the window layout to an INI settings file and reads it back, with the window's own values
 * under "Window/" and each splitter's state under "Splitters/", keyed by the splitter's name.
 * Saving clears the file first, so only what the current layout holds is kept. Loading refuses a
 * missing, oversized or keyless file, and turns a view or time-unit word it does not know into an
 * empty string.
 */
#include "ui/WindowLayout.h"

#include "core/DataFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace {

const QStringList TopViews{QStringLiteral("graph"), QStringLiteral("segments"), QStringLiteral("data")};
const QStringList TimeUnits{QStringLiteral("MINUTE"), QStringLiteral("HOUR"), QStringLiteral("DAY")};

// Returns the value only when it is one of the known words, otherwise an empty string; the match
// is case-sensitive, so "hour" loads as empty.
QString Known(const QString& value, const QStringList& known)
{
    return known.contains(value) ? value : QString();
}

} // namespace

QString WindowLayoutPath()
{
    return QDir(DataFolders::ConfigFolder()).filePath(QStringLiteral("layout.ini"));
}

bool SaveWindowLayout(const QString& path, const TWindowLayout& layout, QString& status)
{
    QSettings file(path, QSettings::IniFormat);
    // Clearing first drops splitters and keys that the new layout no longer has, so the file holds
    // nothing left over from an earlier run.
    file.clear();
    file.setValue(QStringLiteral("Window/Geometry"), layout.Geometry);
    file.setValue(QStringLiteral("Window/TopView"), layout.TopView);
    file.setValue(QStringLiteral("Window/TimeUnit"), layout.TimeUnit);
    file.setValue(QStringLiteral("Window/ClockTime"), layout.ClockTime);
    for (const auto& [name, state] : layout.Splitters)
        file.setValue(QStringLiteral("Splitters/") + name, state);
    // Syncing writes the file now, so that status() reports this write and not a later one.
    file.sync();
    if (file.status() == QSettings::NoError)
        return true;
    status = QStringLiteral("The window layout could not be saved to ") + QDir::toNativeSeparators(path);
    return false;
}

std::optional<TWindowLayout> LoadWindowLayout(const QString& path)
{
    // A settings file is read whole: only a small regular file is taken.
    const QFileInfo info(path);
    // The size limit is 64 * 1024 = 65536 bytes; a directory or a missing path fails isFile().
    if (!info.isFile() || info.size() > 64 * 1024)
        return std::nullopt;
    QSettings file(path, QSettings::IniFormat);
    // A file with no readable keys (empty, or not INI) counts as no layout, so the caller keeps
    // its defaults.
    if (file.status() != QSettings::NoError || file.allKeys().isEmpty())
        return std::nullopt;
    TWindowLayout layout;
    layout.Geometry = file.value(QStringLiteral("Window/Geometry")).toByteArray();
    layout.TopView = Known(file.value(QStringLiteral("Window/TopView")).toString(), TopViews);
    layout.TimeUnit = Known(file.value(QStringLiteral("Window/TimeUnit")).toString(), TimeUnits);
    layout.ClockTime = file.value(QStringLiteral("Window/ClockTime")).toBool();
    // Inside the group, childKeys() gives the splitter names without their "Splitters/" prefix, so
    // they come back exactly as they were saved.
    file.beginGroup(QStringLiteral("Splitters"));
    for (const QString& name : file.childKeys())
        layout.Splitters[name] = file.value(name).toByteArray();
    file.endGroup();
    return layout;
}
