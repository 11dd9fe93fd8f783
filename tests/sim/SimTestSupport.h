// Helpers for the simulator tests: a libmodbus master on the simulator's
// device and a temporary directory.
#pragma once

#include <modbus.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace simtest {

// A MODBUS-RTU master, slave 1, 115200 8E1, on a device path.
class Master {
public:
    explicit Master(const std::string& path, int responseTimeoutMs = 300)
    {
        for (int attempt = 0; attempt < 2 && ctx == nullptr; ++attempt) {
            modbus_t* c = modbus_new_rtu(path.c_str(), 115200, 'E', 8, 1);
            if (c == nullptr)
                return;
            modbus_set_slave(c, 1);
            modbus_set_response_timeout(c, 0, static_cast<std::uint32_t>(responseTimeoutMs) * 1000);
            modbus_set_byte_timeout(c, 0, 100000);
            if (modbus_connect(c) == 0) {
                ctx = c;
                return;
            }
            const int error = errno;
            modbus_free(c);
            if (error != EINVAL)
                return;
            // Even parity on a pty: Linux drops PARENB and glibc reports EINVAL when
            // nothing else changed; reset the speed and try once more (platform notes).
            const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (fd >= 0) {
                termios t{};
                tcgetattr(fd, &t);
                cfsetispeed(&t, B9600);
                cfsetospeed(&t, B9600);
                tcsetattr(fd, TCSANOW, &t);
                close(fd);
            }
        }
    }
    ~Master()
    {
        if (ctx != nullptr) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
    Master(const Master&) = delete;
    Master& operator=(const Master&) = delete;

    bool Connected() const { return ctx != nullptr; }

    // Reads `count` registers from Modbus address `address`; empty on failure
    // with the error in `error`.
    std::vector<std::uint16_t> Read(int address, int count)
    {
        std::vector<std::uint16_t> words(static_cast<std::size_t>(count));
        if (modbus_read_registers(ctx, address, count, words.data()) != count) {
            error = errno;
            return {};
        }
        error = 0;
        return words;
    }
    // Register number (1-based) to word, or -1 on failure.
    long ReadOne(int reg)
    {
        const auto w = Read(reg - 1, 1);
        return w.empty() ? -1 : w[0];
    }
    bool Write(int reg, std::uint16_t value)
    {
        const bool ok = modbus_write_register(ctx, reg - 1, value) == 1;
        error = ok ? 0 : errno;
        return ok;
    }
    bool Write32(int reg, std::uint32_t value)
    {
        const std::uint16_t words[2] = {static_cast<std::uint16_t>(value & 0xFFFF),
                                        static_cast<std::uint16_t>(value >> 16)};
        const bool ok = modbus_write_registers(ctx, reg - 1, 2, words) == 2;
        error = ok ? 0 : errno;
        return ok;
    }
    // After a fault: drop whatever arrives until the line has been quiet for
    // quietMs. Where a late reply is due, first wait (at most awaitMs) for
    // its bytes, so it cannot land after the recovery.
    void Recover(int quietMs, int awaitMs = 0)
    {
        pollfd line{modbus_get_socket(ctx), POLLIN, 0};
        if (awaitMs > 0)
            poll(&line, 1, awaitMs);
        for (int round = 0; round < 100 && poll(&line, 1, quietMs) > 0; ++round)
            modbus_flush(ctx);
        modbus_flush(ctx);
    }

    modbus_t* ctx = nullptr;
    int error = 0;
};

class TempDir {
public:
    TempDir()
    {
        char name[] = "/tmp/ridarovi-sim-test-XXXXXX";
        if (mkdtemp(name) != nullptr)
            path = name;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

inline bool IsLink(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

}  // namespace simtest
