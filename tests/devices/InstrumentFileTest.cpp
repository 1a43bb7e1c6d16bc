/*
 * Checks how InstallInstrumentFile fills the process-wide known-device table from an instruments
 * file. On a first run it writes the built-in rows to the path and reads them back. A lab's own
 * file replaces the built-in rows. A faulty, unreadable or unsuitable file is refused with a
 * message naming the path, and the built-in table stays in force. Every install changes the global
 * table, so the fixture resets it after each test; KnownDevices, GetKnownDevice and
 * KnownDevicesFile show what the install left behind.
 */
#include "devices/InstrumentFile.h"
#include "devices/KnownDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Reads the whole file, or gives an empty array when the file cannot be opened, so a missing file
// never equals any written contents.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper only returns from the helper, so a failed open marks the test
// failed but lets the calling test run on.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class InstrumentFileTest : public ::testing::Test {
protected:
    // The install replaces a table shared by the whole process; resetting it here keeps one test's
    // entries out of the next.
    void TearDown() override { ResetKnownDevices(); }

    QTemporaryDir folder;
    // The file sits in a config subfolder that does not exist yet, so the first install must
    // create the folder as well as the file.
    QString path = folder.filePath(QStringLiteral("config/instruments.ini"));
};

TEST_F(InstrumentFileTest, FirstRunWritesTheBuiltInTableOnceAndLaterRunsReadIt)
{
    const InstrumentTable first = InstallInstrumentFile(path);
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(first.Refusal.isEmpty());
    EXPECT_TRUE(first.Messages.join(u' ').contains(path));
    // The table remembers which file it was filled from.
    EXPECT_EQ(KnownDevicesFile(), path);
    // 25 is the size of the built-in table; the loop further down compares it row by row with
    // BuiltInInstruments.
    EXPECT_EQ(KnownDevices().size(), 25u);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"instruments.ini"});

    const QByteArray written = Contents(path);
    // The written file opens with a comment line.
    EXPECT_TRUE(written.startsWith("# "));
    const InstrumentTable second = InstallInstrumentFile(path);
    // A second install reads the existing file and leaves its bytes as they were instead of
    // writing it again.
    EXPECT_EQ(Contents(path), written);
    EXPECT_TRUE(second.Messages.join(u' ').contains(QStringLiteral("25 entries")));

    // The example holds exactly the built-in rows.
    const std::vector<InstrumentEntry>& builtIn = BuiltInInstruments();
    ASSERT_EQ(second.Devices.size(), builtIn.size());
    for (std::size_t i = 0; i < builtIn.size(); ++i) {
        // Each row is compared with what KnownDeviceFromEntry makes of the same built-in entry, so
        // writing and reading the file must round-trip every field checked below.
        const TDeviceInfo expected = KnownDeviceFromEntry(builtIn[i]);
        const TDeviceInfo& read = second.Devices[i];
        EXPECT_EQ(read.Serial, expected.Serial);
        EXPECT_EQ(read.DevType, expected.DevType);
        EXPECT_EQ(read.NameRole, expected.NameRole);
        EXPECT_EQ(read.Color, expected.Color);
        EXPECT_EQ(read.FlowUnitDevice.GasFlowMax(), expected.FlowUnitDevice.GasFlowMax());
        EXPECT_EQ(read.SyringeSizeuL, expected.SyringeSizeuL);
        EXPECT_EQ(read.FluidTemperatureC, expected.FluidTemperatureC);
        EXPECT_EQ(read.MaxFlow_ulpm, expected.MaxFlow_ulpm);
        EXPECT_EQ(read.SegmentProgram, expected.SegmentProgram);
    }
}

TEST_F(InstrumentFileTest, TheLabsOwnEntriesReplaceTheBuiltInTable)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Only these keys are given; every other field of the entry keeps whatever the reader gives an
    // absent key.
    Write(path, "[instrument]\nserial = 777001\ntype = MFC-C\nname = Lab bench\nfull_scale_sccm = 200\n"
                "alarm_action = zero\nalarm_delay_s = 4\n");
    const InstrumentTable table = InstallInstrumentFile(path);
    // One entry in the lab's file leaves exactly one known device: the built-in rows are not
    // merged in.
    ASSERT_EQ(KnownDevices().size(), 1u);
    TDeviceInfo device;
    // The lookup is given a longer identification text that contains the serial, and still finds
    // the entry.
    ASSERT_TRUE(GetKnownDevice(QStringLiteral("A M05 Serial Number 777001"), device));
    EXPECT_EQ(device.DevType, dtMFCC);
    EXPECT_EQ(device.NameRole, "Lab bench");
    EXPECT_EQ(device.FlowUnitDevice.GasFlowMax(), 200);
    EXPECT_EQ(device.Alarm.Action, TAlarmAction::ZeroDevice);
    EXPECT_EQ(device.Alarm.Limits.DelayS, 4);
    EXPECT_FALSE(GetKnownDevice(QStringLiteral("142001"), device)); // no longer a built-in row
}

TEST_F(InstrumentFileTest, AFaultyFileIsRefusedAndLeftAsItIs)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray faulty =
        "[instrument]\nserial = 777001\ntype = MFC-E\nfull_scale_sccm = 200\nsegment = 0.5 120 Ramp\n";
    Write(path, faulty);
    const InstrumentTable table = InstallInstrumentFile(path);
    EXPECT_EQ(Contents(path), faulty);
    EXPECT_EQ(KnownDevices().size(), 25u);
    // Both faults must appear, so the reader goes on past the first and reports each with the
    // path, line and field.
    for (const QString& expected :
         {path + QStringLiteral(", line 3, field \"type\": unknown type \"MFC-E\""),
          path + QStringLiteral(", line 5, field \"segment\": \"0.5 120 Ramp\" is no segment line: Setpoint out of bounds:120")}) {
        EXPECT_TRUE(table.Refusal.contains(expected)) << table.Refusal.toStdString();
        EXPECT_TRUE(table.Messages.join(u'\n').contains(expected));
    }
    EXPECT_TRUE(table.Messages.join(u'\n').contains(QStringLiteral("Using the built-in instrument table.")));
}

TEST_F(InstrumentFileTest, AFileThatCannotBeOpenedOrWrittenLeavesTheBuiltInTable)
{
    // A folder where the file should be: it exists, and cannot be read as a file.
    QDir().mkpath(path);
    InstrumentTable table = InstallInstrumentFile(path);
    // A folder cannot be read as a file, so the install refuses it and names the path.
    EXPECT_FALSE(table.Refusal.isEmpty());
    EXPECT_TRUE(table.Refusal.contains(path));
    EXPECT_EQ(KnownDevices().size(), 25u);

    // A folder that cannot be written: the first run says so and goes on with the built-in rows.
    const QString locked = folder.filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    // Read and execute only for the owner, so the first run cannot create the file inside.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString unwritable = locked + QStringLiteral("/instruments.ini");
    table = InstallInstrumentFile(unwritable);
    // Write permission is given back before any check, so the temporary folder can still be
    // removed whatever happens below.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A user who may write anywhere creates the file despite the mode bits; the case cannot be
    // shown then and is skipped.
    if (QFileInfo::exists(unwritable))
        GTEST_SKIP() << "running with permission to write anywhere";
    EXPECT_TRUE(table.Messages.join(u' ').contains(QStringLiteral("Cannot write the instrument file ") + unwritable));
    EXPECT_EQ(KnownDevices().size(), 25u);
}

// What sits at the path must be a file of instruments: a named pipe would hold the start-up
// for ever and a device or a huge file would fill the memory. Each is refused, naming the
// path and why, and the start goes on with the built-in table; a link to a real file is read.
TEST_F(InstrumentFileTest, OnlyARegularFileOfAtMostOneMebibyteIsRead)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString pipe = folder.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString large = folder.filePath(QStringLiteral("large.ini"));
    // "# " plus a mebibyte of x plus a newline makes 2 + 1048576 + 1 = 1048579 bytes, three over
    // the limit named in the reason.
    Write(large, "# " + QByteArray(1024 * 1024, 'x') + "\n");
    const QString lab = folder.filePath(QStringLiteral("lab.ini"));
    Write(lab, "[instrument]\nserial = 777001\ntype = MFC-C\nname = Cathode\nfull_scale_sccm = 200\n");

    struct TCase {
        QString Target;
        QString Reason;
    };
    const TCase refused[] = {
        {pipe, "it is a named pipe, not a file of instruments"},
        {QStringLiteral("/dev/zero"), "it is a device, not a file of instruments"},
        {large, "it holds 1048579 bytes, more than an instrument file's 1048576"},
    };
    for (const TCase& test : refused) {
        QFile::remove(path);
        // Each target is reached through a symbolic link at the path, so the checks look at what
        // the link points to, not at the link.
        ASSERT_TRUE(QFile::link(test.Target, path));
        const InstrumentTable table = InstallInstrumentFile(path);
        // Only the first line of the refusal is compared exactly; further lines may follow it.
        EXPECT_EQ(table.Refusal.section(u'\n', 0, 0), "Cannot read the instrument file " + path + ": " + test.Reason + ".")
            << table.Refusal.toStdString();
        EXPECT_EQ(KnownDevices().size(), 25u) << test.Target.toStdString();
    }

    QFile::remove(path);
    // A link to an ordinary file is followed and read like the file itself.
    ASSERT_TRUE(QFile::link(lab, path));
    const InstrumentTable linked = InstallInstrumentFile(path);
    EXPECT_TRUE(linked.Refusal.isEmpty()) << linked.Refusal.toStdString();
    ASSERT_EQ(KnownDevices().size(), 1u);
    EXPECT_EQ(KnownDevices()[0].NameRole, "Cathode");
}

} // namespace
