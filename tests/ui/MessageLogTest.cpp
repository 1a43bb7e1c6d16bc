/*
 * Tests the message log widget. Each message becomes lines led by the stamp from the log's stamp
 * function, with line endings turned into "\n". A sink set with SetLineSink receives every line.
 * Beyond the line limit, the oldest shown lines give way to one line that counts them and names
 * the sink's file. A text or predicate filter narrows what is shown, never what reaches the sink.
 */
#include "ui/MessageLog.h"

#include "ui/EngineTick.h"

#include <QApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

TEST(MessageLog, EachMessageIsALineAfterItsTimeStamp)
{
    struct Case {
        const char* message;
        const char* line;
    };
    // Only a message's first line gets the stamp. CR LF and bare CR both become "\n", and a
    // trailing break is kept.
    const Case cases[] = {
        {"abc", "14:03:07:045 abc"},
        {"", "14:03:07:045 "},
        {"two\nlines", "14:03:07:045 two\nlines"},
        {"crlf\r\nlines\r\n", "14:03:07:045 crlf\nlines\n"},
        {"bare\rcr", "14:03:07:045 bare\ncr"},
    };
    for (const Case& c : cases) {
        // A fresh log for each case, so Text() holds only that case's message.
        MessageLog log([] { return QStringLiteral("14:03:07:045 "); });
        log.MM(QString::fromLatin1(c.message));
        EXPECT_EQ(log.Text(), QString::fromLatin1(c.line)) << c.message;
    }
}

TEST(MessageLog, AppendsWithoutTouchingEarlierLines)
{
    int tick = 0;
    // The stamp function advances tick on each call. "second" getting 00:00:01 shows that
    // AppendText takes no stamp and shows the trailing CR LF as a plain line break.
    MessageLog log([&] { return QStringLiteral("00:00:0%1:000 ").arg(tick++); });
    log.MM("first");
    log.AppendText("00:00:01:500 raw\r\n");
    log.MM("second");
    log.MM("third");
    EXPECT_EQ(log.Text(), "00:00:00:000 first\n00:00:01:500 raw\n00:00:01:000 second\n00:00:02:000 third");
    ASSERT_EQ(log.LineCount(), 4);
    EXPECT_EQ(log.Line(0), "00:00:00:000 first");
    EXPECT_EQ(log.Line(3), "00:00:02:000 third");
}

TEST(MessageLog, FollowsTheLastLine)
{
    MessageLog log([] { return QStringLiteral("12:00:00:000 "); });
    log.resize(300, 80);
    log.show();
    for (int i = 0; i < 50; ++i)
        log.MM(QStringLiteral("message %1").arg(i));
    QScrollBar* bar = log.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Scrolling up does not stop the follow: the next message moves the bar to its maximum again.
    bar->setValue(0); // the operator scrolls up to read
    log.MM("new");
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(MessageLog, DropsTheOldestLinesBeyondTheLimitAndSaysHowManyAndWhereTheyAre)
{
    MessageLog log([] { return QStringLiteral("t "); }, nullptr, 10);
    QStringList sunk;
    log.SetLineSink([&](const QString& line) { sunk << line; }, "/data/Logs/messages.txt");
    for (int i = 0; i < 10; ++i)
        log.MM(QString::number(i));
    EXPECT_EQ(log.LineCount(), 10);
    EXPECT_EQ(log.Line(0), "t 0");
    for (int i = 10; i < 15; ++i)
        log.MM(QString::number(i));
    EXPECT_EQ(log.LineCount(), 10);
    EXPECT_EQ(log.Line(0), "6 earlier lines are no longer shown here; every line of this run is in /data/Logs/messages.txt");
    EXPECT_EQ(log.Line(1), "t 6");
    EXPECT_EQ(log.Line(9), "t 14");
    // A message of several lines beyond the limit keeps its newest lines.
    log.MM("a\nb\nc");
    EXPECT_EQ(log.LineCount(), 10);
    EXPECT_TRUE(log.Line(0).startsWith("9 earlier lines are no longer shown here"));
    EXPECT_EQ(log.Line(1), "t 9");
    EXPECT_EQ(log.Line(9), "c");
    EXPECT_TRUE(log.Text().startsWith(log.Line(0) + "\nt 9\n"));
    // Every line reached the sink, none dropped.
    ASSERT_EQ(sunk.size(), 18);
    EXPECT_EQ(sunk.first(), "t 0");
    EXPECT_EQ(sunk.mid(15), QStringList({"t a", "b", "c"}));
}

TEST(MessageLog, AFilterShowsOnlyMatchingLinesAndTheFileGetsThemAll)
{
    QStringList sunk;
    MessageLog log([] { return QStringLiteral("12:00:00:000 "); }, nullptr, 6);
    log.SetLineSink([&](const QString& line) { sunk << line; }, QStringLiteral("log.txt"));
    log.MM("Valve opened");
    log.MM(PumpProgramLabels[0]);
    log.MM(PumpProgramLabels[1] + QStringLiteral("1.5"));
    log.MM("valve closed");
    log.SetFilter(QStringLiteral("VALVE"), nullptr);
    // The match ignores case: "Valve opened" and "valve closed" both pass.
    ASSERT_EQ(log.LineCount(), 2);
    EXPECT_EQ(log.Line(1), "12:00:00:000 valve closed");
    // Lines added while filtering follow the filter; the file gets every line.
    log.MM("pressure high");
    log.MM("valve stuck");
    EXPECT_EQ(log.LineCount(), 3);
    EXPECT_EQ(sunk.size(), 6);

    // The pump program's lines hidden, whatever the text; then the whole log again.
    const qsizetype stamp = QStringLiteral("12:00:00:000 ").size();
    // The stamp width lets the predicate look past the time stamp.
    log.SetFilter(QString(), [stamp](const QString& line) { return IsPumpProgramLine(line, stamp); });
    EXPECT_EQ(log.Text(), "12:00:00:000 Valve opened\n12:00:00:000 valve closed\n12:00:00:000 pressure high\n"
                          "12:00:00:000 valve stuck");
    log.SetFilter(QString(), nullptr);
    EXPECT_EQ(log.LineCount(), 6);

    // Beyond the limit the oldest lines go from the filtered view too.
    log.SetFilter(QStringLiteral("valve"), nullptr);
    for (int i = 0; i < 6; ++i)
        log.MM(QStringLiteral("step %1").arg(i));
    // The six steps push every valve line out, and the counting line has no "valve" either.
    EXPECT_EQ(log.LineCount(), 0);
    log.MM("valve again");
    ASSERT_EQ(log.LineCount(), 1);
    EXPECT_EQ(log.Line(0), "12:00:00:000 valve again");
}

} // namespace
