// Checks run on arbitrary input: by libFuzzer (scripts/fuzz), and over the
// stored corpus and every input that once failed, by the replay tests of the
// normal build. A target returns normally for any input; a broken property
// is reported through FuzzFailed.
#pragma once

#include <cstddef>
#include <cstdint>

// Reports a broken property; libFuzzer's entry aborts, the replay tests record a failure.
void FuzzFailed(const char* what);

#define FUZZ_CHECK(condition)                                                  \
    do {                                                                       \
        if (!(condition))                                                      \
            FuzzFailed(__FILE__ ":" FUZZ_STRINGIFY(__LINE__) ": " #condition); \
    } while (false)
#define FUZZ_STRINGIFY(x) FUZZ_STRINGIFY2(x)
#define FUZZ_STRINGIFY2(x) #x

// Typed and stored decimal numbers (core/DecimalText).
void FuzzDecimalText(const std::uint8_t* data, std::size_t size);

// A request frame as the simulated drive receives it (sim/RequestAnswer).
void FuzzRtuRequest(const std::uint8_t* data, std::size_t size);

// The settings file as the tool finds it at start, and as it writes it back (app/AppSettings).
void FuzzSettingsFile(const std::uint8_t* data, std::size_t size);

// A parameter file as an upload reads it, up to the writes (params/UploadPlan).
void FuzzParameterUpload(const std::uint8_t* data, std::size_t size);
