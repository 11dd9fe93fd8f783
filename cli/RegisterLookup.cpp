/*
 * Resolves a register named on the command line by number or by name, and finds the first group
 * whose register range contains a given register.
 */
#include "cli/RegisterLookup.h"

#include "params/ParameterFormat.h"

const RegisterDescriptor* LookUpRegister(const QString& nameOrNumber)
{
    bool isNumber = false;
    const uint number = nameOrNumber.toUInt(&isNumber);
    // Text that parses as a number is never tried as a name, even when Find returns nullptr.
    if (isNumber)
        return RegisterMap::Find(number);
    const QString name = nameOrNumber.trimmed();
    for (int i = 0; i < RegisterMap::DescriptorCount; ++i) {
        const RegisterDescriptor& d = RegisterMap::Descriptors[i];
        if (name.compare(ParameterFile::ElementName(d.Name), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String(d.Name), Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

int GroupHolding(std::uint32_t reg)
{
    for (int group = 0; group < RegisterMap::GroupCount; ++group) {
        const RegisterGroup& g = RegisterMap::Groups[group];
        // The range is half open: a group starting at 100 with a Count of 10 holds 100 to 109, but
        // not 110.
        if (reg >= g.Start && reg < static_cast<std::uint32_t>(g.Start) + g.Count)
            return group;
    }
    return -1;
}
