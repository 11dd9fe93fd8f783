// The one owner of an open link: it closes the link once, when it goes out of
// scope or when told to, and it moves but never copies, so no link is closed
// twice or left open by an early return.
#pragma once

#include "comm/ModbusMaster.h"

#include <cstddef>
#include <cstdint>
#include <utility>

class OwnedLink {
public:
    OwnedLink() = default;
    OwnedLink(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): "no link", as with a pointer
    explicit OwnedLink(MBMHandle link) : link(link) {}
    ~OwnedLink() { Close(); }

    OwnedLink(OwnedLink&& other) noexcept : link(std::exchange(other.link, nullptr)) {}
    OwnedLink& operator=(OwnedLink&& other) noexcept
    {
        if (this != &other) {
            Close();
            link = std::exchange(other.link, nullptr);
        }
        return *this;
    }
    OwnedLink(const OwnedLink&) = delete;
    OwnedLink& operator=(const OwnedLink&) = delete;

    // Opens a serial port as eMBMSerialInit does; `result` receives its code.
    static OwnedLink OpenSerial(std::uint8_t port, std::int32_t baudRate, int* result)
    {
        MBMHandle opened = nullptr;
        *result = eMBMSerialInit(&opened, MBM_MODE_RTU, port, baudRate, MBM_PARITY_EVEN);
        return OwnedLink(*result == 0 ? opened : nullptr);
    }

    // The handle for the eMBM* calls; it stays owned here.
    MBMHandle get() const { return link; }
    explicit operator bool() const { return link != nullptr; }

    // Closes the link now. The result of eMBMClose; 0 when there was no link.
    int Close() { return link == nullptr ? 0 : eMBMClose(std::exchange(link, nullptr)); }

private:
    MBMHandle link = nullptr;
};
