/*
 * Decision functions for the main window's connection handling: the next state after a connection
 * notification, the error and reconnection texts, the status bar indicator for each state, and the
 * choice of a free monitor slot. They keep no state and read no widgets, so the same inputs always
 * give the same result.
 */
#include "app/ConnectionLogic.h"

#include "app/Product.h"
#include "app/RamOnlyTexts.h"

ConnectionChange DecideConnectionChange(ConnectionState current, bool connected,
                                        const std::vector<UnopenablePort>& unopenable)
{
    if (connected) {
        // A scan that succeeds after the user asked to disconnect changes nothing:
        // the stop request is already queued.
        ConnectionChange change;
        // While Connecting, Online or Offline, a successful scan leads to Online and to polling.
        change.next = current == Closing ? Closing : Online;
        change.startPolling = current != Closing;
        return change;
    }
    ConnectionChange change;
    // After a failure, the connection is dropped and the tool windows are closed in every state;
    // only the message and the watch depend on the state.
    change.dropConnection = true;
    change.closeToolWindows = true;
    switch (current) {
    case Connecting:
        // A failed first scan lists each port that exists but could not be opened.
        change.errorText = ConnectionFailedText(unopenable);
        break;
    case Online:
        change.errorText = ConnectionLostText;
        // Only a link lost while Online starts watching for the drive to come back.
        change.watchForDrive = true;
        break;
    case Closing:
    // Closing and Offline end without a message.
    case Offline:
        break;
    }
    return change;
}

QString ConnectionFailedText(const std::vector<UnopenablePort>& unopenable)
{
    QString text = QStringLiteral("MODBUS-RTU Connection failed!\nCheck cable and powersupply\n") +
                   QStringLiteral("Download user manual from ") + QString::fromLatin1(Product::MakerWebAddress);
    for (const UnopenablePort& port : unopenable) {
        // Every problem other than Denied is reported as the port being in use.
        const QString reason =
            port.problem == PortProblem::Denied
                ? QStringLiteral("permission denied (add your user to the group dialout and log in again)")
                : QStringLiteral("in use by another program");
        text += QStringLiteral("\n%1: %2").arg(QString::fromStdString(port.device), reason);
    }
    return text;
}

QString ReconnectedText(double secondsAway, int ramOnlyChangesAtLoss)
{
    // The time is shown with one decimal, so 12.345 seconds becomes "12.3".
    QString text = QStringLiteral("Reconnected after %1 s").arg(secondsAway, 0, 'f', 1);
    if (ramOnlyChangesAtLoss > 0)
        text += QStringLiteral(" \u2014 %1 may have been lost if the drive restarted").arg(ChangesText(ramOnlyChangesAtLoss));
    return text;
}

ConnectionIndicator IndicatorFor(ConnectionState state, bool blink, bool watching)
{
    switch (state) {
    case Connecting:
        return {blink, false, "Connecting..."};
    case Online:
        return {true, false, "online"};
    case Closing:
        return {blink, false, "Closing connection..."};
    case Offline:
        break;
    }
    // Offline is the only state that shows the error picture.
    return {false, true, watching ? "offline \u2014 waiting for the drive" : "offline"};
}

int LowestFreeMonitorSlot(const std::array<bool, MonitorSlotCount>& occupied)
{
    for (int slot = 0; slot < MonitorSlotCount; ++slot) {
        if (!occupied[static_cast<std::size_t>(slot)])
            return slot;
    }
    // For example, slots 0 and 2 taken gives 1, and all three taken gives -1.
    return -1;
}
