/*
 * Builds the Configure page's controls, gives each one an object name, lays them out, shows a
 * device on them and reads them back. ShowDetails switches between the pump layout (fluid list,
 * syringe, fluid temperature) and the controller layout (gas list, flow unit and reference
 * conditions), and hides the alarm rows a pump does not use. Values reads every control whatever
 * the layout shows. The predefined conditions list sets the unit name, temperature and pressure,
 * and the two number boxes keep their Fahrenheit and psi labels up to date.
 */
#include "ui/pages/ConfigurePage.h"

#include "core/GasTable.h"
#include "ui/pages/ReferenceConditions.h"
#include "ui/widgets/ColorPicker.h"
#include "ui/widgets/NumberBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Where Courier New is missing, the TypeWriter hint and fixed pitch let Qt choose another
// monospaced font.
QFont FixedPitchFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

// Sets the object name and returns the same pointer with its own type, so a widget can be made,
// named and stored in one expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A drop-down list that shows up to 30 lines before it scrolls; it serves the two fluid lists and
// the predefined conditions.
QComboBox* FluidList(const char* name)
{
    auto* list = Named(new QComboBox, name);
    list->setEditable(false);
    list->setMaxVisibleItems(30);
    list->setFont(FixedPitchFont());
    return list;
}

NumberBox* Box(const char* name, double minimum, double maximum, double value)
{
    auto* box = Named(new NumberBox, name);
    box->SetMinimum(minimum);
    box->SetMaximum(maximum);
    box->SetValue(value);
    return box;
}

// Header rows have no gas number and get an invalid QVariant as their data, which Values reads as
// no choice.
void Fill(QComboBox* list, const std::vector<TGasListRow>& rows)
{
    list->clear();
    for (const TGasListRow& row : rows)
        list->addItem(row.Text, row.GasID ? QVariant(*row.GasID) : QVariant());
}

} // namespace

ConfigurePage::ConfigurePage(QWidget* parent)
    : QWidget(parent)
{
    // The widgets are made without parents; the layouts below hand them to the page once the
    // page's own layout takes them in.
    EditDeviceType = Named(new QLineEdit(QStringLiteral("Device type")), "EditDeviceType");
    EditDeviceType->setReadOnly(true);
    EditDeviceName = Named(new QLineEdit(QStringLiteral("e.g. Cathode side")), "EditDeviceName");
    LabelColor = Named(new QLabel(QStringLiteral("Device color in software")), "LabelColor");
    RtColorPickComboDeviceColor = Named(new ColorPicker, "RtColorPickComboDeviceColor");
    // The picker shows cyan until a device is shown.
    RtColorPickComboDeviceColor->SetColor(QColor(0, 255, 255, 255));
    LabelDeviceColor = Named(new QLabel(QStringLiteral("Color code")), "LabelDeviceColor");
    LabelFluid = Named(new QLabel(QStringLiteral("Fluid")), "LabelFluid");
    ComboBoxDeviceFluid = FluidList("ComboBoxDeviceFluid");
    ComboBoxDeviceFluidPump = FluidList("ComboBoxDeviceFluidPump");
    // Only one of the two fluid lists is visible at a time; they sit in rows 3 and 4 of the form
    // below, and ShowDetails switches between them.
    ComboBoxDeviceFluidPump->hide();

    GroupBoxFlowUnit = Named(new QGroupBox(QStringLiteral("Flow unit")), "GroupBoxFlowUnit");
    EditFlowUnitName = Named(new QLineEdit(QStringLiteral("g/min")), "EditFlowUnitName");
    EditFlowUnitTemperatureC = Box("EditFlowUnitTemperatureC", -273.15, 900000, 20);
    LabelUnitTemp = Named(new QLabel(QStringLiteral("Irrelevant when unit is g")), "LabelUnitTemp");
    EditFlowUnitPressureBar = Box("EditFlowUnitPressureBar", 0, 1e9, 1.01325);
    LabelPSI = Named(new QLabel(QStringLiteral("Irrelevant when unit is g")), "LabelPSI");
    ComboBoxFlowUnitPredefined = FluidList("ComboBoxFlowUnitPredefined");
    auto* unitLayout = new QGridLayout(GroupBoxFlowUnit);
    // Places a caption, the field and an optional side widget in columns 0, 1 and 2 of one row,
    // and returns the caption so it can be hidden together with its field.
    const auto addRow = [](QGridLayout* layout, int row, const char* caption, QWidget* field, QWidget* beside) {
        auto* label = new QLabel(QString::fromUtf8(caption));
        layout->addWidget(label, row, 0);
        layout->addWidget(field, row, 1);
        if (beside)
            layout->addWidget(beside, row, 2);
        return label;
    };
    addRow(unitLayout, 0, "Unit name", EditFlowUnitName, nullptr);
    LabelFlowUnitTemperature = addRow(unitLayout, 1, "Temperature, ºC", EditFlowUnitTemperatureC, LabelUnitTemp);
    LabelFlowUnitPressure = addRow(unitLayout, 2, "Pressure, bar", EditFlowUnitPressureBar, LabelPSI);
    addRow(unitLayout, 3, "Some ref. conditions", ComboBoxFlowUnitPredefined, nullptr);
    // The condition boxes start hidden until a device or a predefined choice shows them.
    SetConditionBoxesVisible(false);

    GroupBoxPumpDetails = Named(new QGroupBox(QStringLiteral("Pump details")), "GroupBoxPumpDetails");
    EditPumpUnitName = Named(new QLineEdit(QStringLiteral("µl/min")), "EditPumpUnitName");
    EditPumpUnitName->setReadOnly(true);
    EditFluidTemperatureC = Box("EditFluidTemperatureC", -273.15, 2000, -273.15);
    EditSyringeSize = Box("EditSyringeSize", 12.5, 12500, 12500);
    auto* pumpLayout = new QGridLayout(GroupBoxPumpDetails);
    addRow(pumpLayout, 0, "Unit name", EditPumpUnitName, nullptr);
    addRow(pumpLayout, 1, "Fluid temperature, ºC", EditFluidTemperatureC, nullptr);
    addRow(pumpLayout, 2, "Syringe size, µL", EditSyringeSize, nullptr);
    GroupBoxPumpDetails->hide();

    GroupBoxAlarms = Named(new QGroupBox(QStringLiteral("Alarms")), "GroupBoxAlarms");
    CheckBoxAlarmEnabled = Named(new QCheckBox(QStringLiteral("Watch this device")), "CheckBoxAlarmEnabled");
    CheckBoxAlarmEnabled->setChecked(true);
    // The alarm boxes start at the limits of a default TAlarmSettings.
    const TAlarmSettings defaults;
    EditAlarmToleranceFullScale = Box("EditAlarmToleranceFullScale", 0, 1e6, defaults.Limits.TolerancePctOfFullScale);
    EditAlarmToleranceSetpoint = Box("EditAlarmToleranceSetpoint", 0, 1e6, defaults.Limits.TolerancePctOfSetpoint);
    EditAlarmDelay = Box("EditAlarmDelay", 0, 1e6, defaults.Limits.DelayS);
    EditAlarmSettling = Box("EditAlarmSettling", 0, 1e6, defaults.Limits.SettlingS);
    ComboBoxAlarmAction = Named(new QComboBox, "ComboBoxAlarmAction");
    for (TAlarmAction action : AllAlarmActions) {
        QString text = AlarmActionText(action);
        // Only the first letter becomes upper case; each line's data is the action's number, which
        // Values turns back into a TAlarmAction.
        text[0] = text[0].toUpper();
        ComboBoxAlarmAction->addItem(text, int(action));
    }
    auto* alarmLayout = new QGridLayout(GroupBoxAlarms);
    alarmLayout->addWidget(CheckBoxAlarmEnabled, 0, 0, 1, 2);
    // Rows 1, 2 and 4 are kept with their captions so ShowDetails can hide them for a pump; rows 3
    // (delay) and 5 (action) are added afterwards and show for both kinds, because grid rows do
    // not depend on the order they are added in.
    fControllerAlarmRows = {
        addRow(alarmLayout, 1, "Tolerance, % of full scale", EditAlarmToleranceFullScale, nullptr), EditAlarmToleranceFullScale,
        addRow(alarmLayout, 2, "Tolerance, % of setpoint", EditAlarmToleranceSetpoint, nullptr), EditAlarmToleranceSetpoint,
        addRow(alarmLayout, 4, "Settling time after a step, s", EditAlarmSettling, nullptr), EditAlarmSettling};
    addRow(alarmLayout, 3, "Delay, s", EditAlarmDelay, nullptr);
    addRow(alarmLayout, 5, "When an alarm is raised", ComboBoxAlarmAction, nullptr);

    ButtonApplyConfiguration = Named(new QPushButton(QStringLiteral("Apply")), "ButtonApplyConfiguration");

    auto* form = new QGridLayout;
    form->addWidget(Named(new QLabel(QStringLiteral("Device Type")), "LabelDeviceType"), 0, 0);
    form->addWidget(EditDeviceType, 0, 1, 1, 2);
    form->addWidget(Named(new QLabel(QStringLiteral("Device Name")), "LabelDeviceName"), 1, 0);
    form->addWidget(EditDeviceName, 1, 1, 1, 2);
    form->addWidget(LabelColor, 2, 0);
    form->addWidget(RtColorPickComboDeviceColor, 2, 1);
    form->addWidget(LabelDeviceColor, 2, 2);
    form->addWidget(LabelFluid, 3, 0);
    form->addWidget(ComboBoxDeviceFluid, 3, 1, 1, 2);
    form->addWidget(ComboBoxDeviceFluidPump, 4, 1, 1, 2);
    form->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(GroupBoxFlowUnit);
    layout->addWidget(GroupBoxPumpDetails);
    layout->addWidget(GroupBoxAlarms);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonApplyConfiguration);
    layout->addLayout(buttons);
    layout->addStretch();

    // Only these four controls react on the page itself; the fluid lists, the name and the alarm
    // controls are read only when Values is called.
    connect(ComboBoxFlowUnitPredefined, &QComboBox::currentIndexChanged, this,
            &ConfigurePage::ComboBoxFlowUnitPredefinedChange);
    connect(EditFlowUnitTemperatureC, &NumberBox::ValueChanged, this, &ConfigurePage::EditFlowUnitTemperatureCValueChanged);
    connect(EditFlowUnitPressureBar, &NumberBox::ValueChanged, this, &ConfigurePage::EditFlowUnitPressureBarValueChanged);
    connect(RtColorPickComboDeviceColor, &ColorPicker::ColorChanged, this, &ConfigurePage::RtColorPickComboDeviceColorChanged);
}

void ConfigurePage::FillFluidLists()
{
    // Each call rebuilds both lists from scratch, so the current choice is lost until ShowDetails
    // sets a line again.
    Fill(ComboBoxDeviceFluid, GasListRows());
    Fill(ComboBoxDeviceFluidPump, FluidListRows());
}

void ConfigurePage::FillPredefinedConditions()
{
    // Signals are blocked so that clearing and filling do not run ComboBoxFlowUnitPredefinedChange
    // and overwrite the unit boxes; -1 leaves no line selected.
    const QSignalBlocker quiet(ComboBoxFlowUnitPredefined);
    ComboBoxFlowUnitPredefined->clear();
    ComboBoxFlowUnitPredefined->addItems(ReferenceConditionLines());
    ComboBoxFlowUnitPredefined->setCurrentIndex(-1);
}

void ConfigurePage::ShowDetails(const TDeviceDetailsView& view)
{
    EditDeviceType->setText(view.DeviceType);
    EditDeviceName->setText(view.Name);
    RtColorPickComboDeviceColor->SetColor(QColor::fromRgba(view.Color));
    // The colour code label is set directly rather than waiting for a ColorChanged signal from
    // SetColor.
    RtColorPickComboDeviceColorChanged(RtColorPickComboDeviceColor->Color());
    // Pump holds a value only for a pump; otherwise FlowUnit must hold one, because it is
    // dereferenced below.
    const bool pump = view.Pump.has_value();
    GroupBoxFlowUnit->setVisible(!pump);
    GroupBoxPumpDetails->setVisible(pump);
    ComboBoxDeviceFluid->setVisible(!pump);
    ComboBoxDeviceFluidPump->setVisible(pump);
    CheckBoxAlarmEnabled->setChecked(view.Alarm.Enabled);
    EditAlarmToleranceFullScale->SetValue(view.Alarm.Limits.TolerancePctOfFullScale);
    EditAlarmToleranceSetpoint->SetValue(view.Alarm.Limits.TolerancePctOfSetpoint);
    EditAlarmDelay->SetValue(view.Alarm.Limits.DelayS);
    EditAlarmSettling->SetValue(view.Alarm.Limits.SettlingS);
    // findData gives -1 for an action that is not in the list, and that leaves no action selected.
    ComboBoxAlarmAction->setCurrentIndex(ComboBoxAlarmAction->findData(int(view.Alarm.Action)));
    for (QWidget* widget : fControllerAlarmRows)
        widget->setVisible(!pump);
    // A pump returns here, so the flow unit boxes and the gas list keep what the last controller
    // put into them.
    if (pump) {
        EditFluidTemperatureC->SetValue(view.Pump->FluidTemperatureC);
        EditSyringeSize->SetValue(view.Pump->SyringeSize_uL);
        // FluidLine is a row of the pump list, not a fluid number.
        ComboBoxDeviceFluidPump->setCurrentIndex(view.Pump->FluidLine);
        return;
    }
    const TFlowUnitView& unit = *view.FlowUnit;
    SetConditionBoxesVisible(unit.ConditionBoxesVisible);
    EditFlowUnitName->setText(unit.UnitName);
    EditFlowUnitTemperatureC->SetValue(unit.Temperature);
    EditFlowUnitPressureBar->SetValue(unit.Pressure_BarA);
    // The Fahrenheit and psi labels are set directly from the values the boxes now hold.
    EditFlowUnitTemperatureCValueChanged(EditFlowUnitTemperatureC->Value());
    EditFlowUnitPressureBarValueChanged(EditFlowUnitPressureBar->Value());
    ComboBoxDeviceFluid->setCurrentIndex(unit.GasLine);
    {
        // Apply takes the flow type from this list: it must say what the shown unit is, or a
        // grams choice made for one device would turn the next applied device into grams.
        const QSignalBlocker quiet(ComboBoxFlowUnitPredefined);
        // Row 0, the header, stands for a unit shown with its conditions; a unit without condition
        // boxes selects the grams line.
        ComboBoxFlowUnitPredefined->setCurrentIndex(unit.ConditionBoxesVisible ? 0 : ReferenceConditionGramsLine);
    }
}

void ConfigurePage::ShowNoDevice()
{
    // Only the type and the name change; every other control keeps the last device's values, and
    // Values still reads them.
    EditDeviceType->setText(QStringLiteral("No valid device selected"));
    EditDeviceName->clear();
}

TConfigureValues ConfigurePage::Values() const
{
    // Turns a list's choice into its line's number: nothing for the header at row 0, for no
    // selection (-1) or for a line without data; picking row 3 that carries 17 gives 17.
    const auto lineNumber = [](const QComboBox* list) -> std::optional<int> {
        const QVariant number = list->currentData();
        if (list->currentIndex() <= 0 || !number.isValid())
            return std::nullopt;
        return number.toInt();
    };
    TConfigureValues values;
    values.Name = EditDeviceName->text();
    values.Color = RtColorPickComboDeviceColor->Color().rgba();
    values.GasID = lineNumber(ComboBoxDeviceFluid);
    values.PumpFluidID = lineNumber(ComboBoxDeviceFluidPump);
    values.UnitName = EditFlowUnitName->text();
    values.Temperature = EditFlowUnitTemperatureC->Value();
    values.Pressure_BarA = EditFlowUnitPressureBar->Value();
    // This is the row itself (0 for the header, -1 for none), not the data the row carries.
    values.PredefinedLine = ComboBoxFlowUnitPredefined->currentIndex();
    values.FluidTemperatureC = EditFluidTemperatureC->Value();
    values.SyringeSize_uL = EditSyringeSize->Value();
    values.Alarm.Enabled = CheckBoxAlarmEnabled->isChecked();
    values.Alarm.Limits = {EditAlarmToleranceFullScale->Value(), EditAlarmToleranceSetpoint->Value(), EditAlarmDelay->Value(),
                           EditAlarmSettling->Value()};
    // With no action selected the data is invalid, toInt gives 0, and the action read is
    // TAlarmAction(0).
    values.Alarm.Action = TAlarmAction(ComboBoxAlarmAction->currentData().toInt());
    return values;
}

void ConfigurePage::ComboBoxFlowUnitPredefinedChange(int index)
{
    const std::optional<TReferenceConditionChoice> choice = ReferenceConditionChoice(index);
    // A row that holds no choice leaves every box as it is.
    if (!choice)
        return;
    // A choice may leave the temperature or the pressure unset, and the box then keeps its value;
    // the unit name and the boxes' visibility are set for every choice.
    if (choice->Temperature)
        EditFlowUnitTemperatureC->SetValue(*choice->Temperature);
    if (choice->Pressure_BarA)
        EditFlowUnitPressureBar->SetValue(*choice->Pressure_BarA);
    EditFlowUnitName->setText(choice->UnitName);
    SetConditionBoxesVisible(choice->ConditionBoxesVisible);
}

void ConfigurePage::EditFlowUnitTemperatureCValueChanged(double value) { LabelUnitTemp->setText(FahrenheitText(value)); }

void ConfigurePage::EditFlowUnitPressureBarValueChanged(double value) { LabelPSI->setText(PsiText(value)); }

void ConfigurePage::RtColorPickComboDeviceColorChanged(const QColor& color)
{
    LabelDeviceColor->setText(ColorCodeText(color.rgba()));
}

void ConfigurePage::SetConditionBoxesVisible(bool visible)
{
    // The captions that addRow returned are hidden together with their boxes and side labels, so
    // no caption is left standing alone.
    for (QWidget* widget : {static_cast<QWidget*>(LabelFlowUnitTemperature), static_cast<QWidget*>(EditFlowUnitTemperatureC),
                            static_cast<QWidget*>(LabelUnitTemp), static_cast<QWidget*>(LabelFlowUnitPressure),
                            static_cast<QWidget*>(EditFlowUnitPressureBar), static_cast<QWidget*>(LabelPSI)})
        widget->setVisible(visible);
}
