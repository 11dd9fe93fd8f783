/*
 * Formats link counters as decimal text and keeps one program-wide iq trace, which each Add
 * scrolls left by one sample.
 */
#include "config/AdvancedLogic.h"

#include <algorithm>

namespace Advanced {

QString CounterText(std::uint32_t value)
{
    return QString::number(value);
}

void Trace::Add(double iq)
{
    std::copy(history.begin() + 1, history.end(), history.begin());
    value = (value * 4.0 + iq * 0.1) * 0.2;
    history.back() = static_cast<float>(value);
}

Trace& ProgramTrace()
{
    static Trace trace;
    return trace;
}

}  // namespace Advanced
