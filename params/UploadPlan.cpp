/*
 * Walks every register of the configuration groups in order and decides, from the parameter file
 * alone, what an upload does with each writable one: not found, unknown type, bad value, or a
 * write of the converted value. Each decision goes to the caller's callback, and the walk ends at
 * once when that returns false.
 */
#include "params/UploadPlan.h"

#include "params/ParameterFileReader.h"
#include "params/ParameterFormat.h"

namespace {

// The entry's fixed attributes, without its values: the WriteBuffer's values
// belong to whoever writes at the time.
RegisterEntry Attributes(const RegisterEntry& entry)
{
    // The values stay as default-constructed, so a step never carries the image's current
    // write-buffer values.
    RegisterEntry attributes;
    attributes.Name = entry.Name;
    attributes.Unit = entry.Unit;
    attributes.Type = entry.Type;
    attributes.Is32Bit = entry.Is32Bit;
    attributes.Access = entry.Access;
    attributes.Scaled = entry.Scaled;
    attributes.Scale = entry.Scale;
    return attributes;
}

}  // namespace

void PlanUpload(const TParameterFileReader& reader, const TRegisterImage& image,
                const std::function<bool(const UploadStep&)>& step)
{
    for (int group = RegisterMap::FirstConfigGroup; group <= RegisterMap::LastConfigGroup; ++group) {
        const RegisterGroup& g = RegisterMap::Groups[group];
        for (int reg = g.Start; reg < g.Start + g.Count; ++reg) {
            UploadStep s;
            s.reg = reg;
            s.value = Attributes(image.WriteBuffer[reg]);
            // Checked on the copied attributes before any lookup, so a register that is not
            // read-write gets no step and no callback.
            if (s.value.Access != AccessReadWrite)
                continue;
            s.name = QString::fromLatin1(s.value.Name);
            const std::optional<QString> text = reader.RegisterText(group, s.value.Name);
            if (!text) {
                s.kind = UploadStep::NotFound;
            } else if (s.value.Type != TypeUnsigned && s.value.Type != TypeSigned && s.value.Type != TypeReal) {
                s.kind = UploadStep::UnknownType;
            } else {
                // Kept so the caller can quote the text that failed to convert.
                s.text = *text;
                s.kind = ParameterFile::StoreValueText(*text, s.value, reader.Locale()) ? UploadStep::Write
                                                                                        : UploadStep::BadValue;
            }
            // A false return ends both loops, not just the current group.
            if (!step(s))
                return;
        }
    }
}
