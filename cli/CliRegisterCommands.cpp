// read and write: single registers by number or name.
#include "cli/CliCommands.h"
#include "cli/CliLink.h"
#include "cli/CliReport.h"
#include "cli/ExitCodes.h"
#include "cli/RegisterLookup.h"
#include "comm/WriteValue.h"
#include "core/DecimalText.h"
#include "core/UserPrompts.h"

#include <QJsonArray>

namespace {

// Picks the field that matches the entry's Type. Unsigned values go through qint64 so QJsonValue
// can hold their full range, and every other type uses RValue.
QJsonValue JsonValue(const TRegisterImage& image, std::uint32_t reg)
{
    const RegisterEntry& entry = image.RegisterImage[reg];
    switch (entry.Type) {
    case TypeUnsigned:
        return static_cast<qint64>(entry.UValue);
    case TypeSigned:
        return entry.IValue;
    default:
        return entry.RValue;
    }
}

const RegisterDescriptor* NamedRegister(const QString& name)
{
    const RegisterDescriptor* d = LookUpRegister(name);
    if (d == nullptr)
        ShowErrorMessage(QStringLiteral("No register is named \"%1\".").arg(name));
    return d;
}

}  // namespace

int RunRead(CliContext& context)
{
    std::vector<const RegisterDescriptor*> registers;
    // Every name is resolved before any read, so a single unknown name reads nothing at all.
    for (const QString& name : context.arguments) {
        const RegisterDescriptor* d = NamedRegister(name);
        if (d == nullptr)
            return ExitCode::Usage;
        registers.push_back(d);
    }
    TThModComm& comm = context.link->Comm();
    QJsonArray values;
    for (const RegisterDescriptor* d : registers) {
        // A register outside every group cannot be read.
        const int group = GroupHolding(d->Register);
        if (group < 0) {
            ShowErrorMessage(QStringLiteral("Register %1 is in no group the drive can be read by.").arg(d->Register));
            return ExitCode::Usage;
        }
        // Reads the whole group that holds the register, once for each register named, even when
        // several share a group.
        if (!comm.ReadGroup(group))
            return ExitCode::NoDrive;
        QString text;
        comm.ValueText(static_cast<std::int32_t>(d->Register), text);
        context.report.Line(QStringLiteral("%1\t%2\t%3").arg(d->Register).arg(QLatin1String(d->Name), text));
        // comm is passed as the TRegisterImage that the group read has just filled.
        values.append(QJsonObject{{"register", static_cast<qint64>(d->Register)},
                                  {"name", QLatin1String(d->Name)},
                                  {"value", JsonValue(comm, d->Register)},
                                  {"unit", QLatin1String(d->Unit)},
                                  {"text", text}});
    }
    context.report.Json()[QStringLiteral("registers")] = values;
    return ExitCode::Done;
}

int RunWrite(CliContext& context)
{
    // Indexes 0 and 1 rely on main's argument count check for this command.
    const RegisterDescriptor* d = NamedRegister(context.arguments[0]);
    if (d == nullptr)
        return ExitCode::Usage;
    const std::optional<double> value = ParseDecimal(context.arguments[1]);
    if (!value) {
        ShowErrorMessage(QStringLiteral("\"%1\" is not a number.").arg(context.arguments[1]));
        return ExitCode::Usage;
    }
    // The windows' own write: the type's field, the thread's range and rounding
    // rules, and its refusal of what the register cannot take.
    const bool written = WriteValue(context.link->Comm(), static_cast<std::uint16_t>(d->Register), *value);
    context.report.Line(
        QStringLiteral("%1\t%2\t%3")
            .arg(d->Register)
            .arg(QLatin1String(d->Name), written ? QStringLiteral("written") : QStringLiteral("not written")));
    QJsonObject& json = context.report.Json();
    json[QStringLiteral("register")] = static_cast<qint64>(d->Register);
    json[QStringLiteral("name")] = QLatin1String(d->Name);
    json[QStringLiteral("written")] = written;
    // A link lost during the write outranks the written flag.
    if (context.link->Lost())
        return ExitCode::NoDrive;
    return written ? ExitCode::Done : ExitCode::Incomplete;
}
