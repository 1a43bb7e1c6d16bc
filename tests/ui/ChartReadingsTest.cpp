// The readings of the stream on the chart: each one a point of its device's achieved flow at
// the reading's own time, handed on as it comes rather than by the engine tick.
#include "WindowTestSupport.h"

#include "core/DateTime.h"
#include "devices/ReadingStream.h"
#include "ui/DeviceSeries.h"
#include "ui/FlowChart.h"

#include <cmath>

namespace {

class ChartReadingsTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
        window->TimeOrigin = NowDays() - 1 / MinutesPerDay;
        // COMX a controller, COMY a pump, both running.
        DevicesLocal[0].ControlMode = dcmDirect;
        DevicesLocal[1].DevType = dtPump;
        DevicesLocal[1].ControlMode = dcmDirect;
        QObject::connect(&Readings(), &ReadingStream::Published, &fContext, [this](const TReading& reading) {
            if (reading.Event.isEmpty())
                handed.push_back(reading);
        });
    }

    void TearDown() override
    {
        clock.reset();
        WindowTest::TearDown();
    }

    // A reading of the device at index, afterMs after the one before: a controller's flow or
    // a pump's dose, in %.
    void Publish(std::size_t index, double value, qint64 afterMs = 100)
    {
        clock->AdvanceMs(afterMs);
        TReading reading;
        reading.Port = DevicesLocal[index].COMPort;
        if (DevicesLocal[index].DevType == dtPump) {
            reading.Pump = true;
            reading.Setpoint_pct = value;
        } else {
            reading.Flow_pct = value;
        }
        Readings().Publish(std::move(reading));
        ++published;
    }

    bool AllHanded() { return ServeUntil([this] { return handed.size() == published; }, 5000); }

    const std::vector<QPointF>& Points(std::size_t index) const
    {
        return window->Chart().Points(DeviceSeries::IdOf(DevicesLocal[index].SerieFlow));
    }

    // Where a reading stands on the time axis.
    double Minutes(const TReading& reading) const
    {
        return (DateTimeToDays(reading.Time) - window->TimeOrigin) * MinutesPerDay;
    }

    std::unique_ptr<FakeClock> clock;
    std::vector<TReading> handed;
    std::size_t published = 0;

private:
    QObject fContext; // ends the subscription with the test
};

TEST_F(ChartReadingsTest, ReadingsAtTenASecondArePointsAtTheirOwnTimes)
{
    // Three seconds of a controller read ten times a second and a pump once a second; one
    // reading of the controller knows no flow (its full scale is not known yet).
    for (int i = 0; i < 30; ++i) {
        Publish(0, i == 12 ? NoValue : 40 + i);
        if (i % 10 == 9)
            Publish(1, 25, 0);
    }
    Readings().PublishEvent(QStringLiteral("remark"), QStringLiteral("not a reading"));
    ASSERT_TRUE(AllHanded());

    // Per device, its readings in their order, each at its own time.
    std::vector<QPointF> expected[2];
    for (const TReading& reading : handed) {
        const double value = reading.Pump ? reading.Setpoint_pct : reading.Flow_pct;
        if (!std::isnan(value))
            expected[reading.Pump ? 1 : 0].emplace_back(Minutes(reading), value);
    }
    ASSERT_EQ(expected[0].size(), 29u);
    ASSERT_EQ(expected[1].size(), 3u);
    for (std::size_t device : {0u, 1u}) {
        const std::vector<QPointF>& points = Points(device);
        ASSERT_EQ(points.size(), expected[device].size()) << device;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x(), expected[device][i].x(), 1e-9) << device << " " << i;
            EXPECT_EQ(points[i].y(), expected[device][i].y()) << device << " " << i;
        }
    }
    // The tick adds none.
    Tick();
    EXPECT_EQ(Points(0).size(), 29u);

    // An idle device draws nothing of what it reads.
    DevicesLocal[0].ControlMode = dcmIdle;
    Publish(0, 80);
    ASSERT_TRUE(AllHanded());
    EXPECT_EQ(Points(0).size(), 29u);
}

} // namespace
