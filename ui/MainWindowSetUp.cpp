// The main window's bench set-up: "File / Save software state…" and "Load software state…",
// the set-up saved at close, and the offer to restore the last one at the next start.
#include "ui/MainWindow.h"

#include "core/Clock.h"
#include "core/DataFolders.h"
#include "core/UserMessages.h"
#include "devices/ReadingStream.h"
#include "devices/RunRecord.h"
#include "ui/BenchSetupFiles.h"
#include "ui/OperatorInput.h"
#include "ui/pages/MixturesPage.h"

#include <QDir>
#include <QPlainTextEdit>

namespace {
const QString SetUpFilter = QStringLiteral("Bench set-ups (*.txt);;All files (*)");
}

QString TGUIF::SaveBenchSetUp(const QString& path)
{
    // The recipe text separates lines with CR LF, so a break at its end leaves an empty last
    // element: "a\r\nb\r\n" splits into "a", "b", "" and keeps "a", "b".
    QStringList recipe = fMixtures->RecipeText().split(QStringLiteral("\r\n"));
    if (!recipe.isEmpty() && recipe.last().isEmpty())
        recipe.removeLast();
    // To the second, with the offset from UTC written out.
    QDateTime now = ClockNow();
    // Subtracting the milliseconds gives a time to the second, e.g. 14:03:07.412 becomes 14:03:07,
    // at the same offset from UTC.
    now = now.addMSecs(-now.time().msec()).toOffsetFromUtc(now.offsetFromUtc());
    const QString error = WriteBenchSetupFile(path, CurrentBenchSetup(DevicesLocal, recipe, now));
    if (error.isEmpty())
        MM(QStringLiteral("Bench set-up saved to ") + QDir::toNativeSeparators(path));
    // An empty string means saved; otherwise the message names the path and the writer's error,
    // ready to show or log.
    return error.isEmpty() ? QString()
                           : QStringLiteral("The bench set-up was not saved to ") + QDir::toNativeSeparators(path)
            + QStringLiteral(": ") + error;
}

std::optional<TBenchSetupApplied> TGUIF::LoadBenchSetUp(const QString& path, QString& refusal)
{
    const std::optional<TBenchSetup> setup = ReadBenchSetupFile(path, refusal);
    if (!setup)
        return std::nullopt;
    MM(QStringLiteral("Bench set-up of ") + setup->Saved.toString(QStringLiteral("yyyy-MM-dd hh:mm")) + QStringLiteral(" from ")
       + QDir::toNativeSeparators(path));
    // The set-up is applied, then the recipe goes into the memo, then an "apply" event is
    // published for each port it touched that is found as a device now; ports not found are
    // skipped.
    const TBenchSetupApplied applied = ApplyBenchSetup(*setup, *this);
    fMixtures->MemoMixRecipe->setPlainText(setup->Recipe.join(u'\n'));
    for (const QString& port : applied.Ports)
        if (TDeviceInfo device; GetDeviceByPort(port, device))
            Readings().PublishEvent(QStringLiteral("apply"), ConfigurationNote(device), port);
    for (const QString& line : applied.Lines())
        MM(line);
    ShowFocusedDevice();
    return applied;
}

void TGUIF::SaveSoftwareStateClick()
{
    const QString proposed = DataFolders::SetUpsFolder() + u'/' + ClockNow().toString(QStringLiteral("yyyy-MM-dd hh_mm"))
        + QStringLiteral(" bench set-up.txt");
    // The folder is made before asking, so the dialog's proposed path lies in an existing folder.
    QDir().mkpath(DataFolders::SetUpsFolder());
    const std::optional<QString> path =
        AskInput(this, {TInputRequest::SaveFile, QStringLiteral("Save software state"), {}, proposed, SetUpFilter});
    if (!path)
        return;
    if (const QString error = SaveBenchSetUp(*path); !error.isEmpty())
        ShowMessage(error);
}

void TGUIF::LoadSoftwareStateClick()
{
    const std::optional<QString> path = AskInput(
        this, {TInputRequest::OpenFile, QStringLiteral("Load software state"), {}, DataFolders::SetUpsFolder(), SetUpFilter});
    if (!path)
        return;
    QString refusal;
    if (!LoadBenchSetUp(*path, refusal))
        ShowMessage(refusal);
}

void TGUIF::SaveClosingSetUp()
{
    // At close a failure goes only to the log, not to a dialog.
    const QString error = SaveBenchSetUp(ClosingSetUpPath(ClockNow()));
    if (!error.isEmpty())
        MM(error);
}

void TGUIF::OfferEarlierSetUp()
{
    // An empty path means nothing is to be offered, or the offer was already made.
    if (fOfferedSetUp.isEmpty())
        return;
    QString refusal;
    const std::optional<TBenchSetup> setup = ReadBenchSetupFile(fOfferedSetUp, refusal);
    if (!setup) {
        // An unreadable file is given up, so later calls do not read it again.
        fOfferedSetUp.clear();
        MM(refusal);
        return;
    }
    // Offered once the devices it holds are there: at once for the demo devices, after a
    // search for the instruments.
    if (!HoldsAnyOf(*setup, DevicesLocal))
        return;
    // The path is cleared before asking, so the offer is made at most once, whether the operator
    // accepts or declines.
    const QString path = std::exchange(fOfferedSetUp, {});
    if (!AskOperator(QStringLiteral("Restore the bench set-up of ") + setup->Saved.toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                     + u'?'))
        return;
    if (!LoadBenchSetUp(path, refusal))
        ShowMessage(refusal);
}
