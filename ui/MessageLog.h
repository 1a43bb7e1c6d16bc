#pragma once
// The message log: read-only, fixed-pitch lines, each message prefixed with the time of day.
// Lines are only ever appended (never the whole text rewritten) and the view follows the last
// line. Every line also goes to the line sink (the message log file). The view drops its
// oldest lines beyond a limit (MaximumLines unless told otherwise), so a run of days (a pump
// in segment mode logs nine lines a second) cannot eat the memory, and then its first line
// says how many were dropped and where they all are; adding a line costs the same with a
// full log as with an empty one.
//
// A filter shows only the lines that hold a text (ignoring case) and are not hidden by a rule
// (the pump program's lines); it changes only the view, never what goes to the sink.
#include "ui/TextLinesView.h"

#include <deque>
#include <functional>

class MessageLog : public TextLinesView {
    Q_OBJECT
public:
    // The text put before each message, e.g. "14:03:07:045 ".
    using TimeStampFunction = std::function<QString()>;

    static constexpr int MaximumLines = 100000;

    explicit MessageLog(TimeStampFunction timeStamp, QWidget* parent = nullptr, int maximumLines = MaximumLines);

    using LineSink = std::function<void(const QString& line)>;
    // Every line from now on also goes to sink; keptIn names where for the dropped-lines line.
    void SetLineSink(LineSink sink, const QString& keptIn);

    // Appends the time stamp and the message as a new line. A message holding line breaks
    // (LF, CR LF or CR) spans several lines; only the first carries the time stamp.
    void MM(const QString& aMessage);
    // Appends text that carries its own time stamps and line breaks (CR LF, LF or CR); a
    // break at its end closes its last line, as every line of the log is closed.
    void AppendText(const QString& text);
    void Clear();

    // Which lines the view shows: those holding `text` (all for an empty text) for which
    // `hidden` is not true (none hidden without it).
    using LineRule = std::function<bool(const QString& line)>;
    void SetFilter(const QString& text, LineRule hidden);
    bool Filtering() const { return !fFilterText.isEmpty() || bool(fHidden); }

    qsizetype LineCount() const override;
    QString Line(qsizetype index) const override;
    // The lines joined by LF.
    QString Text() const override;

private:
    void AppendLines(const QString& lines);
    QString DroppedLine() const;
    bool Matches(const QString& line) const;
    void Refilter();

    TimeStampFunction fTimeStamp;
    std::deque<QString> fLines;
    qsizetype fMaximumLines;
    qsizetype fDropped = 0; // lines no longer in the view
    LineSink fSink;
    QString fKeptIn;
    QString fFilterText;
    LineRule fHidden;
    // While filtering: the numbers of the lines shown, counted from the first line ever added.
    std::deque<qsizetype> fShown;
};
