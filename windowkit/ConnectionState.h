// Where the main window's connection to the drive stands.
#pragma once

enum ConnectionState : int {
    Connecting = 0,  // a communication thread is scanning the ports
    Online = 1,      // the drive answered; the Monitor group is being polled
    Closing = 2,     // a stop was posted; waiting for the thread to end
    Offline = 3,     // no connection
};
