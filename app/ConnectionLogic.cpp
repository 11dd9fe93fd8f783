#include "app/ConnectionLogic.h"

#include "app/Product.h"

ConnectionChange DecideConnectionChange(ConnectionState current, bool connected)
{
    if (connected) {
        // A scan that succeeds after the user asked to disconnect changes nothing:
        // the stop request is already queued.
        ConnectionChange change;
        change.next = current == Closing ? Closing : Online;
        change.startPolling = current != Closing;
        return change;
    }
    ConnectionChange change;
    change.dropConnection = true;
    change.closeToolWindows = true;
    switch (current) {
    case Connecting:
        change.errorText = ConnectionFailedText();
        break;
    case Online:
        change.errorText = QStringLiteral("Connection Lost.");
        break;
    case Closing:
    case Offline:
        break;
    }
    return change;
}

QString ConnectionFailedText()
{
    return QStringLiteral("MODBUS-RTU Connection failed!\nCheck cable and powersupply\n") +
           QStringLiteral("Download user manual from ") + QString::fromLatin1(Product::MakerWebAddress);
}

ConnectionIndicator IndicatorFor(ConnectionState state, bool blink)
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
    return {false, true, "offline"};
}

int LowestFreeMonitorSlot(const std::array<bool, MonitorSlotCount>& occupied)
{
    for (int slot = 0; slot < MonitorSlotCount; ++slot) {
        if (!occupied[static_cast<std::size_t>(slot)])
            return slot;
    }
    return -1;
}
