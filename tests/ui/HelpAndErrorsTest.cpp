// Help tips under the mouse pointer, errors that escape a handler, and modal messages raised
// on a worker thread.
#include "WindowDevices.h"
#include "WindowTestSupport.h"

#include "ui/DeviceListView.h"
#include "ui/ErrorReport.h"
#include "ui/FlowChart.h"
#include "ui/HelpHover.h"
#include "ui/HelpTips.h"
#include "ui/MessageLog.h"
#include "ui/ModalMessages.h"
#include "ui/pages/ConfigurePage.h"
#include "ui/pages/DesignerPage.h"
#include "ui/pages/SegmentEditorPage.h"
#include "ui/widgets/ColorPicker.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/RichTextLabel.h"

#include "core/Errors.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTreeWidget>
#include <future>
#include <thread>

namespace {

// Fixture that shows each test a sized main window, so widgets have real geometry and mouse events
// land on visible controls. Processing events lets the show and layout finish before any test
// moves the pointer.
class HelpTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window->resize(1200, 900);
        window->show();
        QCoreApplication::processEvents();
    }

    // Rich text now displayed in the tips panel. Tests compare it with TipFor to check which key
    // the window chose.
    QString Shown() const { return window->DzHTMLTextTips().RichText(); }
    // Expected rich text for a key, built through the same markup conversion. A test therefore
    // checks the choice of key rather than exact wording.
    static QString TipFor(const QString& key) { return HelpMarkupToRichText(HelpTextForControl(key)); }

    // A mouse movement arriving at the widget under the pointer, as the system sends it.
    static void MoveOver(QWidget* widget)
    {
        // Centre of the widget in its own coordinates. mapToGlobal gives the matching screen
        // position, so the two positions in the event agree.
        const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // Sent synchronously, so the window has finished handling it when this returns and
        // MouseOverName can be checked at once.
        QApplication::sendEvent(widget, &move);
    }
};

TEST_F(HelpTest, ControlUnderThePointerChoosesTheTextByItsName)
{
    DeviceListView& list = window->ListViewDevices();
    // The move goes to the viewport, where the pointer lands on an item view. The window must
    // resolve it to the owning view's name.
    MoveOver(list.viewport());
    EXPECT_EQ(window->MouseOverName, "ListViewDevices");
    EXPECT_EQ(Shown(), TipFor("ListViewDevices"));

    // Switching pages and processing events makes the segment editor visible before the move is
    // sent.
    window->Pages().setCurrentWidget(&window->SegmentEditor());
    QCoreApplication::processEvents();
    MoveOver(window->SegmentEditor().ListViewSegmentProgram->viewport());
    EXPECT_EQ(window->MouseOverName, "ListViewSegmentProgram");
    EXPECT_EQ(window->DzHTMLTextTips().PlainText(),
              "Right mouse click to load or save segment program to a (text) file, for the selected device.");

    // The chart's inner view reports the chart.
    const QChartView* chartView = window->Chart().findChild<QChartView*>();
    ASSERT_NE(chartView, nullptr);
    // The move arrives at the inner view's viewport, yet the name recorded is the chart's own.
    MoveOver(chartView->viewport());
    EXPECT_EQ(window->MouseOverName, "RtGraph2DMain");

    // A label without a key of its own: the general hint, and its name is remembered.
    window->Pages().setCurrentWidget(&window->Configure());
    QCoreApplication::processEvents();
    QLabel* deviceName = window->Configure().findChild<QLabel*>(QStringLiteral("LabelDeviceName"));
    ASSERT_NE(deviceName, nullptr);
    MoveOver(deviceName);
    EXPECT_EQ(window->MouseOverName, "LabelDeviceName");
    EXPECT_EQ(window->DzHTMLTextTips().PlainText(),
              "Hover mouse over items (or adjacent labels) to see help, tips and information.");

    // LabelColor has its own key, so its specific tip replaces the general hint shown for
    // LabelDeviceName.
    MoveOver(window->Configure().LabelColor);
    EXPECT_EQ(Shown(), TipFor("LabelColor"));
    MoveOver(window->MemoMain().viewport());
    EXPECT_EQ(window->MouseOverName, "MemoMain");
}

TEST_F(HelpTest, F1ShowsTheTipOfTheFocusedControlOrOfTheControlItSitsIn)
{
    window->Pages().setCurrentWidget(&window->SegmentEditor());
    QCoreApplication::processEvents();
    QWidget* list = window->SegmentEditor().ListViewSegmentProgram->viewport();
    list->setFocus();
    // Called directly rather than through a key press. Focus sits on the viewport, so the window
    // must go from it to the list that contains it.
    window->ShowHelpOfFocusedControl();
    EXPECT_EQ(window->MouseOverName, "ListViewSegmentProgram");
    EXPECT_EQ(Shown(), TipFor("ListViewSegmentProgram"));
}

TEST_F(HelpTest, ControlsCreatedLaterReportTooAndTheDesignerBoxesShareOneText)
{
    // The designer builds its rows when devices are selected, long after the window started.
    SelectInWindow(*window, {"COMX", "COMY"});
    window->Pages().setCurrentWidget(&window->Designer());
    QCoreApplication::processEvents();
    for (const char* port : {"COMX", "COMY"}) {
        NumberBox* box = window->Designer().RowFlowBox(QString::fromLatin1(port));
        ASSERT_NE(box, nullptr) << port;
        MoveOver(box);
        EXPECT_EQ(window->MouseOverName, box->objectName());
        EXPECT_TRUE(window->MouseOverName.endsWith(QString::fromLatin1(port)));
        EXPECT_EQ(window->DzHTMLTextTips().PlainText(),
                  "Manually entering the flow gives more precission, allowing fractions.");
    }
}

TEST_F(HelpTest, DropDownListsReportNoMovementButTheFluidListsExplainThemselvesOnEntry)
{
    MoveOver(window->Configure().LabelColor);
    const QString before = Shown();
    // The label's tip is shown first. A move over the color picker must then leave both the
    // label's name and its text in place.
    MoveOver(window->Configure().RtColorPickComboDeviceColor);
    EXPECT_EQ(window->MouseOverName, "LabelColor");
    EXPECT_EQ(Shown(), before);

    QComboBox* fluids = window->Configure().ComboBoxDeviceFluid;
    // An enter event, not a move, brings up the fluid list's explanation. The same point serves as
    // local, window and screen position.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(fluids, &enter);
    EXPECT_EQ(Shown(), HelpMarkupToRichText(FluidListHelpText()));
    MoveOver(fluids); // moving inside keeps the text
    EXPECT_EQ(Shown(), HelpMarkupToRichText(FluidListHelpText()));
    // The fluid list sets the text without recording its name, so MouseOverName still holds the
    // label seen earlier.
    EXPECT_EQ(window->MouseOverName, "LabelColor");

    QApplication::sendEvent(window->Configure().ComboBoxFlowUnitPredefined, &enter);
    EXPECT_EQ(Shown(), HelpMarkupToRichText(PredefinedConditionsHelpText()));

    // Nor does the termination radio group, its button included: the tip stays.
    window->Pages().setCurrentWidget(&window->SegmentEditor());
    QCoreApplication::processEvents();
    // Neither the group nor its button changes name or text, so the combo box's
    // predefined-conditions text survives the page switch.
    MoveOver(window->SegmentEditor().RadioGroupTermination);
    MoveOver(window->SegmentEditor().RadioButtonKeepLastFlow);
    EXPECT_EQ(window->MouseOverName, "LabelColor");
    EXPECT_EQ(Shown(), HelpMarkupToRichText(PredefinedConditionsHelpText()));
}

TEST_F(HelpTest, ShowHelpIgnoresWidgetsOutsideTheWindow)
{
    window->ShowHelp(&window->ListViewDevices());
    QLabel stranger;
    stranger.setObjectName("MemoMain");
    // The label has no parent in the window and, despite its real control name, is ignored, as is
    // the null pointer. The first call's name and tip remain.
    window->ShowHelp(&stranger);
    window->ShowHelp(nullptr);
    EXPECT_EQ(window->MouseOverName, "ListViewDevices");
    EXPECT_EQ(Shown(), TipFor("ListViewDevices"));
}

TEST(ErrorReport, AnEscapingErrorIsShownAndTheProgramGoesOn)
{
    // Collects the messages that RunReportingErrors would otherwise show, for the length of the
    // test.
    const MessageCapture messages;
    bool after = false;
    // A typed error supplies its own text, while the thrown int carries none and is reported as
    // Unknown error. Neither escapes RunReportingErrors.
    RunReportingErrors([] { throw ConvertError("'x' is not a valid floating point value"); });
    RunReportingErrors([] { throw 42; });
    // Proves that execution goes on after the two failures.
    RunReportingErrors([&] { after = true; });
    EXPECT_EQ(messages.Texts(), QStringList({"'x' is not a valid floating point value", "Unknown error"}));
    EXPECT_TRUE(after);
}

TEST(ModalMessages, AWorkerNeverWaitsForTheWindowThread)
{
    const ModalMessages boxes;
    // The window's thread is busy (it waits for the worker right here, without serving its
    // events): a message from the worker must not wait for it.
    auto worker = std::async(std::launch::async, [] { ShowMessage("from a worker"); });
    // Five seconds is only a bound. A worker that waited for this thread would run into it,
    // because this thread serves no events while blocked here.
    EXPECT_EQ(worker.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Drop the box posted to this thread rather than show it.
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
}

TEST(ModalMessages, AnInstrumentsFailuresOpenOneBoxAtATimeThatBlocksNothingAndNoneWhileHeld)
{
    const ModalMessages boxes;
    // The same text for every port, so boxes differ only in the port they belong to.
    const QString failure = QStringLiteral("Set pump states failed. Used string: ");
    // Each call raises the failures on a separate thread, joins it, then serves this thread's
    // events so the posted boxes open before the checks.
    const auto fromWorker = [&](const QString& port, int times) {
        std::thread([&] {
            for (int i = 0; i < times; ++i)
                ShowDeviceMessage(port, failure);
        }).join();
        QCoreApplication::processEvents();
    };
    // Counts visible message boxes among the top-level widgets, independently of the count kept by
    // ModalMessages.
    const auto openBoxes = [] {
        QList<QMessageBox*> open;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                open << box;
        return open;
    };

    // Fifty failures on one port give a single box.
    fromWorker(QStringLiteral("/dev/ttyUSB0"), 50);
    EXPECT_EQ(boxes.OpenDeviceBoxes(), 1) << "repeats while the box is open are counted, not shown";
    fromWorker(QStringLiteral("/dev/ttyUSB1"), 1);
    // A second port gets its own box, so two are visible.
    ASSERT_EQ(openBoxes().size(), 2);
    for (QMessageBox* box : openBoxes()) {
        EXPECT_FALSE(box->isModal()) << "the operator can still stop or reset the devices";
        EXPECT_EQ(box->text(), failure);
    }

    // A shut-down holds them all, also one posted just before it began.
    std::thread([&] { ShowDeviceMessage(QStringLiteral("/dev/ttyUSB2"), failure); }).join();
    {
        // Everywhere holds every port while in scope. Processing events here opens no box for the
        // ttyUSB2 failure posted just before, and the five ttyUSB3 failures open none either.
        const DeviceMessageHold hold(DeviceMessageHold::Everywhere);
        QCoreApplication::processEvents();
        fromWorker(QStringLiteral("/dev/ttyUSB3"), 5);
    }
    // A worker that is stopping holds its own.
    std::thread([&] {
        // ThisThread holds only the worker that creates it, so the ttyUSB4 failure opens nothing.
        const DeviceMessageHold hold(DeviceMessageHold::ThisThread);
        ShowDeviceMessage(QStringLiteral("/dev/ttyUSB4"), failure);
    }).join();
    QCoreApplication::processEvents();
    // Still only the two boxes for ttyUSB0 and ttyUSB1.
    EXPECT_EQ(boxes.OpenDeviceBoxes(), 2);

    // Once the operator closes a box, that instrument's next failure is shown again.
    openBoxes().first()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.OpenDeviceBoxes(), 1);
    fromWorker(QStringLiteral("/dev/ttyUSB0"), 1);
    fromWorker(QStringLiteral("/dev/ttyUSB1"), 1);
    EXPECT_EQ(boxes.OpenDeviceBoxes(), 2);
}

} // namespace
