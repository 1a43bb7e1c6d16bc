/*
 * Keeps the message log's lines in a deque, with a count of lines dropped from its front, and
 * serves them to the base view through LineCount and Line. Each appended line goes to the sink
 * first and then into the deque. While a filter is set, fShown holds the numbers of the matching
 * lines, counted from the first line ever added, so subtracting fDropped gives a line's place in
 * the deque. AppendLines tells the view how many rows came and went through LinesChanged, while
 * SetFilter and Clear make it start again from empty.
 */
#include "ui/MessageLog.h"

#include <QRegularExpression>
#include <algorithm>

MessageLog::MessageLog(TimeStampFunction timeStamp, QWidget* parent, int maximumLines)
    : TextLinesView(parent)
    , fTimeStamp(std::move(timeStamp))
    , fMaximumLines(std::max(1, maximumLines))
{
}

void MessageLog::SetLineSink(LineSink sink, const QString& keptIn)
{
    fSink = std::move(sink);
    fKeptIn = keptIn;
}

void MessageLog::MM(const QString& aMessage)
{
    AppendLines(fTimeStamp() + aMessage);
}

void MessageLog::AppendText(const QString& text)
{
    QString lines = text;
    // Only one closing break is removed: "a\r\n" becomes "a", while "a\n\n" becomes "a\n" and
    // still adds an empty last line.
    if (lines.endsWith(u'\n') || lines.endsWith(u'\r'))
        lines.chop(lines.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
    AppendLines(lines);
}

void MessageLog::AppendLines(const QString& lines)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    qsizetype appended = 0;
    qsizetype widest = 0;
    const bool filtering = Filtering();
    const auto add = [&](const QString& line) {
        // The sink gets the line before the filter is applied, so the file keeps lines the view
        // hides.
        if (fSink)
            fSink(line);
        fLines.push_back(line);
        if (filtering && !Matches(line))
            return;
        if (filtering)
            fShown.push_back(fDropped + qsizetype(fLines.size()) - 1);
        widest = std::max(widest, line.size());
        ++appended;
    };
    if (lines.contains(u'\n') || lines.contains(u'\r')) {
        for (const QString& line : lines.split(lineBreak))
            add(line);
    } else {
        add(lines);
    }
    // Once lines are dropped, the first line of the view tells of them and takes one place.
    qsizetype dropped = 0;
    const bool wasDropping = fDropped > 0;
    if (wasDropping || qsizetype(fLines.size()) > fMaximumLines) {
        // Once dropping has started, one row goes to the dropped-lines line, so only limit - 1
        // lines are kept. With a limit of 100000, the 100001st line trims the deque to 99999, and
        // the view shows 100000 rows.
        const qsizetype kept = std::max<qsizetype>(1, fMaximumLines - 1);
        while (qsizetype(fLines.size()) > kept) {
            fLines.pop_front();
            ++dropped;
        }
        fDropped += dropped;
    }
    if (filtering) {
        // The view counts the shown lines only: those dropped here, and no telling line.
        qsizetype shownDropped = 0;
        // Shown numbers below fDropped belong to lines just removed; the numbers rise along the
        // deque, so those lines are all at its front.
        while (!fShown.empty() && fShown.front() < fDropped) {
            fShown.pop_front();
            ++shownDropped;
        }
        LinesChanged(appended, shownDropped, widest);
        if (shownDropped > 0)
            viewport()->update();
        ScrollToLastLine();
        return;
    }
    // As the view sees it, the first time the telling line stands in for one dropped line.
    LinesChanged(appended, wasDropping || dropped == 0 ? dropped : dropped - 1, widest);
    if (dropped > 0)
        viewport()->update();
    ScrollToLastLine();
}

QString MessageLog::DroppedLine() const
{
    // fDropped counts every line dropped since the last Clear.
    QString line = QString::number(fDropped) + QStringLiteral(" earlier lines are no longer shown here");
    if (!fKeptIn.isEmpty())
        line += QStringLiteral("; every line of this run is in ") + fKeptIn;
    return line;
}

void MessageLog::Clear()
{
    fLines.clear();
    fShown.clear();
    fDropped = 0;
    LinesCleared();
}

void MessageLog::SetFilter(const QString& text, LineRule hidden)
{
    fFilterText = text;
    fHidden = std::move(hidden);
    Refilter();
}

bool MessageLog::Matches(const QString& line) const
{
    // An empty filter text matches every line; the hidden rule, when set, can still exclude a
    // line.
    return (fFilterText.isEmpty() || line.contains(fFilterText, Qt::CaseInsensitive)) && !(fHidden && fHidden(line));
}

void MessageLog::Refilter()
{
    // The view is told it is empty, and then every current row counts as newly added.
    fShown.clear();
    LinesCleared();
    qsizetype widest = 0;
    if (Filtering())
        for (std::size_t i = 0; i < fLines.size(); ++i)
            if (Matches(fLines[i])) {
                fShown.push_back(fDropped + qsizetype(i));
                widest = std::max(widest, fLines[i].size());
            }
    if (!Filtering())
        for (const QString& line : fLines)
            widest = std::max(widest, line.size());
    // When not filtering, LineCount includes the dropped-lines line.
    LinesChanged(LineCount(), 0, widest);
    viewport()->update();
    ScrollToLastLine();
}

qsizetype MessageLog::LineCount() const
{
    if (Filtering())
        return qsizetype(fShown.size());
    return qsizetype(fLines.size()) + (fDropped > 0 ? 1 : 0);
}

QString MessageLog::Line(qsizetype index) const
{
    if (Filtering()) {
        if (index < 0 || index >= qsizetype(fShown.size()))
            return QString();
        // Turns the stored line number back into a deque index by subtracting fDropped.
        return fLines[std::size_t(fShown[std::size_t(index)] - fDropped)];
    }
    // Unfiltered with lines dropped, row 0 is the dropped-lines line and every other row shifts
    // down by one.
    if (fDropped > 0) {
        if (index == 0)
            return DroppedLine();
        --index;
    }
    return index >= 0 && index < qsizetype(fLines.size()) ? fLines[std::size_t(index)] : QString();
}

QString MessageLog::Text() const
{
    // Builds the same rows that Line serves, so the text matches what the view shows.
    QStringList all;
    all.reserve(LineCount());
    if (Filtering()) {
        for (qsizetype i = 0; i < LineCount(); ++i)
            all << Line(i);
        return all.join(u'\n');
    }
    if (fDropped > 0)
        all << DroppedLine();
    for (const QString& line : fLines)
        all << line;
    return all.join(u'\n');
}
