#pragma once
// A worker keeps its instrument's port open for its whole life, and the system lets one port
// object at a time open a serial port. The Tools page and the search talk to the same
// instrument on port objects of their own: they borrow the port. While a loan is out, the
// holder closes its port before its next exchange and waits, its exchanges held back, until
// the loan ends; then it opens the port again. A port is so only ever opened and closed by the
// thread that uses it, as Qt's serial port wants.
#include <QByteArray>

namespace PortLending {

// The holder's side. Holding: it opened (true) or closed (false) its port.
void Holding(const QByteArray& port, bool open);
// Whether a borrower waits for the port.
bool LoanWanted(const QByteArray& port);
// Blocks until every loan of the port has ended.
void AwaitReturn(const QByteArray& port);

} // namespace PortLending

// A borrower's loan of a port for its lifetime. The constructor waits until the holder has
// closed the port, at most HolderWaitMS: a holder that keeps it longer (a port in use by a
// stuck exchange) leaves the borrower to find the port in use. A loan taken on the window's
// thread keeps serving the workers' synchronised exchanges while it waits, since a worker that
// waits for the window cannot let go of its port.
class PortLoan {
public:
    static constexpr int HolderWaitMS = 3000;

    explicit PortLoan(QByteArray port);
    ~PortLoan();
    PortLoan(const PortLoan&) = delete;
    PortLoan& operator=(const PortLoan&) = delete;

private:
    QByteArray fPort;
};
