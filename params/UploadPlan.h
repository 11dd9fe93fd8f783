// What an upload does with each writable register of the configuration
// groups, decided from the parameter file alone: the upload worker carries
// the steps out on the link, the fuzz tests check them without one.
#pragma once

#include "comm/RegisterImage.h"

#include <QString>
#include <functional>

class TParameterFileReader;

struct UploadStep {
    enum Kind {
        NotFound,     // the file has no element for the register
        UnknownType,  // the register's data type is not one a file can hold
        BadValue,     // the text is not a number of the register's type; not written
        Write,        // `value` (its type's field) goes to the register
    };
    Kind kind = NotFound;
    int reg = 0;
    QString name;
    QString text;         // the file's text for the register
    RegisterEntry value;  // the register's attributes with the file's value
};

// Calls `step` for every writable register in upload order, until `step`
// returns false. `image` gives the registers' attributes.
void PlanUpload(const TParameterFileReader& reader, const TRegisterImage& image,
                const std::function<bool(const UploadStep&)>& step);
