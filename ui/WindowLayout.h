#pragma once
// The window's layout kept from one run to the next: the window's place and size, the
// splitters' positions, the top area's view, the time unit and the time axis's clock. It lives in the configuration
// folder ("--data-dir" keeps it there too), beside the instrument file, as layout.ini.
#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

struct TWindowLayout {
    QByteArray Geometry;
    std::map<QString, QByteArray> Splitters; // by the splitter's object name
    QString TopView;                         // "graph", "segments" or "data"
    QString TimeUnit;                        // "MINUTE", "HOUR" or "DAY"
    bool ClockTime = false;                  // the time axis shows the time of day

    bool operator==(const TWindowLayout&) const = default;
};

QString WindowLayoutPath();
// False and a status when the file cannot be written.
bool SaveWindowLayout(const QString& path, const TWindowLayout& layout, QString& status);
// Empty when there is no layout file or it holds no layout; values it does not know are left
// empty, so an old or edited file never stops the program.
std::optional<TWindowLayout> LoadWindowLayout(const QString& path);
