#pragma once
// The one piece of code that touches a serial port. An exchange opens the named port
// exclusively and sets up the line (unless its holder keeps it open), discards whatever the
// line still holds, writes one message, optionally reads the reply as it arrives up to its
// end, and closes the port again unless it is held; every failure is reported in the
// result's Status text.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QSerialPort;

// The result of one exchange. Exchanges write only the fields they name and leave the rest
// as the caller had them: start from a fresh record or call Init() first.
struct TSerialResponse {
    QByteArray SentMessage;
    QString Response; // one character per received byte (Windows-1252)
    double rDouble = 0;
    std::array<std::uint8_t, 256> rArray{};
    std::array<std::uint16_t, 16> WordArray{};
    std::int32_t ValueOfFirstWord = 0;
    std::int32_t ValueOfSecondWord = 0;
    QString Status; // empty on success
    std::uint8_t ResponseLength = 0;
    QString AsHex;
    QString AsInt;
    float AsFloat = 0;
    std::int32_t AsInteger = 0;
    QString AsString;

    void Init();
};

// The reply time-out a new TSerialPort starts with: 1000 ms. Process-wide, so tests and
// simulated runs can make every transport created from then on give up on a silent
// instrument sooner, including those that drivers make for themselves.
struct TSerialPortDefaults {
    std::uint32_t ReadoutTimeoutMS = 1000;
};
TSerialPortDefaults SerialPortDefaults();
// Installs the defaults for transports created from now on; returns the previous ones.
TSerialPortDefaults SetSerialPortDefaults(const TSerialPortDefaults& defaults);

class TSerialPort : public QObject {
    Q_OBJECT
public:
    explicit TSerialPort(QObject* aOwner = nullptr);
    ~TSerialPort() override;

    bool Debug() const { return fDebug; }
    void SetDebug(bool value) { fDebug = value; }
    QString DebugMSG() const { return fDebugMSG; }
    // A name as the system lists it (COM3, ttyUSB0) or an absolute device path (/dev/pts/5).
    QByteArray Port() const { return fPort; }
    void SetPort(const QByteArray& value) { fPort = value; }
    // The one time-out of a reply, from the end of the write to the reply's last byte.
    std::uint32_t ReadoutTimeoutMS() const { return fReadoutTimeoutMS; }
    void SetReadoutTimeoutMS(std::uint32_t value) { fReadoutTimeoutMS = value; }
    std::int32_t BaudRate() const { return fBaudRate; }
    void SetBaudRate(std::int32_t value) { fBaudRate = value; }
    std::int32_t StopBits() const { return fStopBits; }
    void SetStopBits(std::int32_t value) { fStopBits = value; }
    std::int32_t Parity() const { return fParity; }
    void SetParity(std::int32_t value) { fParity = value; }
    // The byte a one-line reply ends with: CR (a controller), ETX (the pump's frame end).
    char ReplyEnd() const { return fReplyEnd; }
    void SetReplyEnd(char value) { fReplyEnd = value; }

    // From now on the port stays open between the exchanges made on the calling thread, and
    // is opened again after one that failed, until Release (on that thread). PortHold does both.
    void Hold();
    void Release();

    // Text exchange used by every driver; fills SentMessage, Response and Status of Result.
    void Send2(const QByteArray& aMessage, bool WaitForResponse, TSerialResponse& Result);
    // As Send2, for a reply of several lines: reads until the line stays quiet (bounded), and
    // Response keeps the line ends inside the reply.
    void SendForLines(const QByteArray& aMessage, TSerialResponse& Result);
    // Converts the text to 8-bit (Windows-1252) and sends it as above.
    void Send2(const QString& aMessage, bool WaitForResponse, TSerialResponse& Result);
    // Raw-bytes exchange for register-style replies.
    void SendData(const std::uint8_t* Data, int dataSize, bool WaitForResponse, TSerialResponse& Result);

private:
    struct ReadRule;
    void Exchange(const QByteArray& aMessage, bool WaitForResponse, const ReadRule& rule, TSerialResponse& Result,
                  const std::function<void(int)>& checkpoint);
    // The three line-setup steps on an open port; each false when the system refuses.
    bool SetDCBState(QSerialPort& ComDevice) const;
    bool SetTimeOuts(QSerialPort& ComDevice) const;
    bool SetBuffers(QSerialPort& ComDevice) const;
    // Opens the port exclusively and sets up the line; on failure Status gets the step's text.
    bool OpenAndSetUp(QSerialPort& ComDevice, QString& Status, const std::function<void(int)>& checkpoint) const;
    bool HeldHere() const;
    void CloseHeld();

    bool fDebug = false;
    QString fDebugMSG;
    QByteArray fPort;
    std::uint32_t fReadoutTimeoutMS;
    char fReplyEnd = '\r';
    // The port kept open while held, and the thread that holds it.
    std::unique_ptr<QSerialPort> fHeld;
    void* fHoldingThread = nullptr;
    // The last exchange ended without its reply's end (a time-out, a cut, no wait): the line
    // may still carry the rest of that reply, which must not pass for the next one.
    bool fUnsettled = false;
    // The length of the last reply, end byte included, to a command of each shape: the reader
    // expects as many bytes again and needs not wake for each of them.
    std::map<QByteArray, int> fReplyLengths;
    std::int32_t fBaudRate = 9600;
    std::int32_t fStopBits = 0;
    std::int32_t fParity = 0;
};

// Holds a port open on the calling thread for its own lifetime (TSerialPort::Hold/Release).
class PortHold {
public:
    explicit PortHold(TSerialPort& port) : fPort(port) { fPort.Hold(); }
    ~PortHold() { fPort.Release(); }
    PortHold(const PortHold&) = delete;
    PortHold& operator=(const PortHold&) = delete;

private:
    TSerialPort& fPort;
};

// Removes the lock files this process holds on serial ports (Qt's QSerialPort writes one,
// "LCK..<name>", for every open port). For the end of the program: a port still open then
// belongs to a worker that did not end in time, and its lock would outlive the program.
void RemoveOwnPortLocks();

// The serial ports the system knows, sorted case-insensitively (COM1, COM10, COM2).
QStringList ListComPorts();
// Sorts port names the way ListComPorts returns them.
QStringList SortedPortNames(QStringList names);

// Bytes on the wire and text, through the Windows-1252 code page on every platform, so a
// received 0x91 is U+2018 here as it is on the instruments' home platform. Bytes that code
// page leaves undefined map to the control character of the same number; text it cannot
// represent is sent as '?'.
QString Windows1252ToText(const QByteArray& bytes);
QByteArray TextToWindows1252(const QString& text);

// Removes leading and trailing characters at or below U+0020 (blanks, CR, LF, ETX, ...).
// Unlike QString::trimmed it keeps U+00A0 and the other Unicode spaces.
QString TrimBlanksAndControls(const QString& text);

// How long bytes take on a line at baud, 10 bits a byte (start, 8 data, stop), in whole
// milliseconds rounded up.
std::uint32_t WireTimeMS(int bytes, std::int32_t baud);

// Elapsed milliseconds as "ss:zzz" (seconds of the minute, milliseconds), as the exchange
// log lines show a duration.
QString DurationText(qint64 milliseconds);
