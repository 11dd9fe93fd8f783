#include "comm/RegisterImage.h"
#include "params/ParameterFileReader.h"
#include "params/UploadPlan.h"
#include "tests/fuzz/FuzzTargets.h"

#include <cmath>

namespace {

// The upload's writer, without a link: the words WriteRegister would send,
// decoded again as the drive's answer would be.
class FakeWriter {
public:
    FakeWriter() { image.InitRegisterImage(); }

    // False when the value does not fit the register: WriteRegister refuses it.
    bool Write(const UploadStep& step, RegisterEntry& readBack)
    {
        RegisterEntry& entry = image.WriteBuffer[step.reg];
        entry.UValue = step.value.UValue;
        entry.IValue = step.value.IValue;
        entry.RValue = step.value.RValue;
        const std::optional<std::uint32_t> raw = image.EncodedValue(static_cast<std::uint32_t>(step.reg));
        if (!raw)
            return false;
        image.StoreEncoded(static_cast<std::uint32_t>(step.reg), *raw);
        image.RawRegisters[step.reg] = image.RawWriteRegisters[step.reg];
        image.RawRegisters[step.reg + 1] = image.RawWriteRegisters[step.reg + 1];
        FUZZ_CHECK(image.DecodeRegister(static_cast<std::uint32_t>(step.reg)));
        readBack = image.RegisterImage[step.reg];
        return true;
    }

    TRegisterImage image;
};

}  // namespace

void FuzzParameterUpload(const std::uint8_t* data, std::size_t size)
{
    static FakeWriter writer;
    TParameterFileReader reader(QLocale::c());
    if (!reader.LoadText(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))) ||
        !reader.ReadHeader())
        return;

    int previous = 0;
    PlanUpload(reader, writer.image, [&](const UploadStep& step) {
        // Each writable configuration register once, in ascending order; a
        // value that does not convert is not written.
        FUZZ_CHECK(step.reg > previous);
        FUZZ_CHECK(writer.image.WriteBuffer[step.reg].Access == AccessReadWrite);
        previous = step.reg;
        RegisterEntry readBack;
        if (step.kind != UploadStep::Write || !writer.Write(step, readBack))
            return true;
        // What reaches the drive is the file's value, rounded to the register's step.
        switch (step.value.Type) {
        case TypeUnsigned:
            if (!step.value.Scaled)
                FUZZ_CHECK(readBack.UValue == step.value.UValue);
            break;
        case TypeSigned:
            if (!step.value.Scaled)
                FUZZ_CHECK(readBack.IValue == step.value.IValue);
            break;
        default: {
            const double unit = step.value.Scaled ? step.value.Scale : 1.0;
            FUZZ_CHECK(std::fabs(readBack.RValue - step.value.RValue) <=
                       unit * 0.5000001 + 1e-9 * std::fabs(step.value.RValue));
            break;
        }
        }
        return true;
    });
}
