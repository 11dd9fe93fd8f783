// Root opens any file whatever its mode says: the kernel lets the
// capabilities CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH override the check.
// Tests that need a real "permission denied" (EACCES) from a device whose
// mode denies access take those two out of the calling thread's effective
// set for a while; threads started meanwhile (the communication thread) are
// born without them. Without root there is nothing to take away.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class WithoutFileAccessOverride {
public:
    WithoutFileAccessOverride()
    {
        if (!Get())
            return;
        saved[0] = data[0];
        data[0].effective &= ~(CapBit(CAP_DAC_OVERRIDE) | CapBit(CAP_DAC_READ_SEARCH));
        dropped = Set();
    }
    ~WithoutFileAccessOverride()
    {
        if (!dropped)
            return;
        data[0] = saved[0];
        Set();
    }
    WithoutFileAccessOverride(const WithoutFileAccessOverride&) = delete;
    WithoutFileAccessOverride& operator=(const WithoutFileAccessOverride&) = delete;

    // False when the thread still overrides file modes (root that may not
    // change its capabilities).
    bool Effective() const { return geteuid() != 0 || dropped; }

private:
    static __u32 CapBit(int cap) { return 1u << cap; }
    bool Get() { return syscall(SYS_capget, &header, data) == 0; }
    bool Set() { return syscall(SYS_capset, &header, data) == 0; }

    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    __user_cap_data_struct saved[1]{};
    bool dropped = false;
};
