/*
 * Starts and stops devices from the segment pages. Both first close the data collected so far into
 * a flow log file. They then change the mode of each selected device that has a worker, store the
 * record and show it again. Starting hands the selection to the workers at once. Stopping writes
 * the zero straight to each worker and has the window watch the devices it stored.
 */
#include "ui/pages/SegmentRun.h"

#include "core/DateTime.h"
#include "devices/MFCThread.h"
#include "devices/PumpThread.h"

namespace {

bool HasWorker(const TDeviceInfo& device) { return device.ThreadMFC || device.ThreadPump; }

} // namespace

void StartSegmentPrograms(const QStringList& SelectedPorts, double& TimeOrigin, TDevicePagesWindow& Window)
{
    // The log is closed before any mode changes, so the earlier data stays in a file apart from
    // the new program's.
    Window.FlowDataSave(true, QStringLiteral("StartSegmentsClick"));
    for (const QString& port : SelectedPorts) {
        TDeviceInfo device;
        if (!GetDeviceByPort(port, device) || !HasWorker(device))
            continue;
        Window.MM(QStringLiteral("Start segment program for ") + device.NameRole);
        device.ControlMode = dcmSegment;
        device.MarkFlowStart();
        // Empties the achieved-flow series, so the plot shows only the new program.
        Window.ClearFlowSerie(device);
        if (!SetDeviceByPort(device))
            Window.MM(QStringLiteral("Starting segment program failed for: ") + device.NameRole);
        // The record is shown again even when storing it failed.
        Window.ShowDeviceDetails(device);
    }
    if (TimeOrigin == 0)
        TimeOrigin = NowDays();
    Window.HandOverToWorkers(SelectedPorts);
}

void StopDevices(const QStringList& SelectedPorts, TDevicePagesWindow& Window)
{
    Window.FlowDataSave(true, QStringLiteral("StopSegmentsClick"));
    QStringList stopped;
    for (const QString& port : SelectedPorts) {
        TDeviceInfo device;
        if (!GetDeviceByPort(port, device) || !HasWorker(device))
            continue;
        Window.MM(QStringLiteral("Stop device ") + device.NameRole);
        device.ControlMode = dcmIdle;
        device.Setpoint_pct = 0;
        // Straight to the worker: an idle device gets nothing more from the engine tick.
        if (device.ThreadMFC) {
            // A device with both workers is stopped only through its controller worker.
            device.ThreadMFC->GUIOut.DeviceStatus.Setpoint_pct = 0;
            device.ThreadMFC->Wake();
        } else {
            // The pump worker gets a zero setpoint and the "TR" command.
            device.ThreadPump->GUIOut.Setpoint = 0;
            device.ThreadPump->GUIOut.Command = QStringLiteral("TR");
            device.ThreadPump->Wake();
        }
        if (!SetDeviceByPort(device))
            Window.MM(QStringLiteral("Stopping device failed for: ") + device.NameRole);
        else
            stopped << port;
        Window.ShowDeviceDetails(device);
    }
    // Only devices whose stopped record was stored are watched for their rest.
    Window.WatchStop(stopped);
}
