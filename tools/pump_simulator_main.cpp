// Serves one simulated PSD4 syringe pump on a new pseudo-terminal. The first line printed is
// the device path to open as the pump's serial port; the traffic follows, one line per frame.
// Runs until SIGINT or SIGTERM.
#include "tools/PumpSimulator.h"
#include "tools/SimulatorHost.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>

namespace {

// Printed in full for --help and after any unknown or incomplete option.
const char* const kUsage =
    "Usage: pump_simulator [options]\n"
    "  --serial DIGITS     eight-digit serial number in slots 12 and 13 (default 23011001)\n"
    "  --time-scale X      real time per pump second (default 1; 0.01 runs a hundred times faster)\n"
    "  --firmware TEXT     the firmware version the report \"&\" gives\n"
    "  --max-speed N       the highest speed V it takes (default 6000; 5800 as some units allow):\n"
    "                      a higher V is refused with \"c\" (invalid operand)\n"
    "  --wire-baud N       deliver each byte of an answer when it would have finished on an N-baud\n"
    "                      line (10 bits a byte); without it an answer arrives at once\n"
    "  --status C          fault: answer every frame with status character C (e.g. i, syringe overload)\n"
    "  --error-after S C   fault: from S pump seconds on, error C (a lower-case letter, e.g. i,\n"
    "                      syringe overload) in every status byte, upper case while busy\n"
    "  --never-ready       fault: always report busy\n"
    "  --silent            fault: answer nothing\n";

// Guards stdout because the serving thread prints traffic while the main thread prints the path
// and the stop message, so lines never mix.
std::mutex gOutputMutex;

void PrintLine(const QByteArray& text)
{
    // Holding the lock across write, newline and flush keeps each line whole and on screen at
    // once.
    std::lock_guard lock(gOutputMutex);
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Control characters (ETX, CR, LF) shown as \xNN so a frame stays on one line.
QByteArray Printable(const QByteArray& bytes)
{
    QByteArray text;
    for (char c : bytes) {
        // For example, ETX CR LF becomes \x03\x0d\x0a. number() writes hexadecimal in lower case,
        // and rightJustified pads "3" to "03".
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            text += "\\x" + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
        else
            text += c;
    }
    return text;
}

// Passes every frame to the pump and prints it with the pump's answer.
class TrafficLog : public LineProtocol {
public:
    explicit TrafficLog(std::shared_ptr<PumpSimulator> pump) : fPump(std::move(pump)) {}
    std::optional<SimulatorReply> Answer(const QByteArray& line) override
    {
        // The pump answers first, and the host sleeps any delay afterwards, so both lines are
        // printed before the answer is sent.
        const std::optional<SimulatorReply> reply = fPump->Answer(line);
        // The host has already removed the line end, so a literal \r is shown whatever end
        // actually arrived.
        PrintLine("<- " + Printable(line) + "\\r");
        PrintLine(reply ? "-> " + Printable(reply->bytes) : QByteArray("-> (no answer)"));
        return reply;
    }

private:
    std::shared_ptr<PumpSimulator> fPump;
};

bool ParseOptions(int argc, char** argv, PumpSimulatorOptions& options, int& wireBaud)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // With no following argument the option falls through to the last branch and is reported
        // as unknown or incomplete, e.g. a trailing "--serial".
        const bool hasValue = i + 1 < argc;
        if (option == "--serial" && hasValue) {
            options.Serial = argv[++i];
            if (!PumpSimulator::IsValidSerial(options.Serial)) {
                std::fprintf(stderr, "The serial number must be eight digits: %s\n", options.Serial.constData());
                return false;
            }
        } else if (option == "--time-scale" && hasValue) {
            char* end = nullptr;
            options.TimeScale = std::strtod(argv[++i], &end);
            // end catches empty or trailing text such as "2x". The negated range test also refuses
            // NaN. "1e-7" is out of range.
            if (end == argv[i] || *end != '\0' || !(options.TimeScale >= 1e-6 && options.TimeScale <= 1e6)) {
                std::fprintf(stderr, "The time scale must be a number from 1e-6 to 1e6: %s\n", argv[i]);
                return false;
            }
        } else if (option == "--firmware" && hasValue) {
            options.Firmware = argv[++i];
        } else if (option == "--max-speed" && hasValue) {
            char* end = nullptr;
            const long speed = std::strtol(argv[++i], &end, 10);
            // "5800" passes, while "800" and "6000.0" fail; strtol stops at the '.', so end is not
            // at the string's end.
            if (end == argv[i] || *end != '\0' || speed < 1000 || speed > 6000) {
                std::fprintf(stderr, "The top speed must be a whole number from 1000 to 6000: %s\n", argv[i]);
                return false;
            }
            options.MaxSpeed = std::int32_t(speed);
        } else if (option == "--status" && hasValue) {
            const char* value = argv[++i];
            if (std::strlen(value) != 1) {
                std::fprintf(stderr, "The status must be one character: %s\n", value);
                return false;
            }
            options.StatusOverride = value[0];
        } else if (option == "--error-after" && i + 2 < argc) {
            char* end = nullptr;
            const double after = std::strtod(argv[++i], &end);
            const char* code = argv[++i];
            // After two increments argv[i - 1] is the seconds text, which end is checked against.
            // Only letters a to o are taken, e.g. "--error-after 5 i".
            if (end == argv[i - 1] || *end != '\0' || !(after >= 0) || std::strlen(code) != 1 || code[0] < 'a' || code[0] > 'o') {
                std::fprintf(stderr, "--error-after takes seconds (0 or more) and an error letter a to o: %s %s\n", argv[i - 1], code);
                return false;
            }
            // A repeated option overwrites the earlier value; the last one given wins.
            options.ErrorAfter = PumpSimulatorOptions::TimedError{after, code[0]};
        } else if (option == "--wire-baud" && hasValue) {
            if (!ReadWireBaud(QString::fromLocal8Bit(argv[++i]), wireBaud)) {
                std::fprintf(stderr, "--wire-baud takes a whole number from 300 to 4000000: %s\n", argv[i]);
                return false;
            }
        } else if (option == "--never-ready") {
            options.NeverReady = true;
        } else if (option == "--silent") {
            options.Silent = true;
        } else if (option == "--help") {
            // Exits at once, so options after --help are never checked.
            std::fputs(kUsage, stdout);
            std::exit(EXIT_SUCCESS);
        } else {
            std::fprintf(stderr, "Unknown or incomplete option: %s\n%s", option.c_str(), kUsage);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    PumpSimulatorOptions options;
    int wireBaud = 0;
    if (!ParseOptions(argc, argv, options, wireBaud))
        return 2;

    // Blocked before the serving thread starts, so it inherits the mask and only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Baud 0 turns off the line-speed filter, so the pump reads frames at any client rate.
    // TrafficLog holds the only reference to the pump.
    SimulatorHost host(std::make_shared<TrafficLog>(std::make_shared<PumpSimulator>(options)), 0, wireBaud);
    if (!host.IsOpen()) {
        std::fprintf(stderr, "%s\n", host.ErrorText().toLocal8Bit().constData());
        return EXIT_FAILURE;
    }
    PrintLine(host.PortPath().toLocal8Bit());

    int signal = 0;
    // Waits on the signals blocked above; the serving thread, started after the mask was set, does
    // not take them.
    sigwait(&stopSignals, &signal);
    // Shows which signal ended the run, e.g. 2 for SIGINT or 15 for SIGTERM on Linux.
    PrintLine("Stopped by signal " + QByteArray::number(signal));
    return EXIT_SUCCESS;
}
